#!/usr/bin/env bash
# Builds the Debian package (build-package/corvale_VERSION_ARCH.deb) with
# Debian's hardening flags and checks it as a laboratory meets it:
#
#   1. lintian (errors and warnings fail), desktop-file-validate and
#      appstreamcli validate on what the package installs;
#   2. a throw-away root: the package unpacked into a temporary folder, its
#      launcher started offscreen with a new HOME; the program must still be
#      running when `timeout` stops it, and the new user's folder must hold a
#      data set that corvale-tool accepts;
#   3. the real installation: `apt-get install` of the package on this
#      machine, the desktop entry's command started twice as a new user (the
#      user's own files kept), then `apt-get remove`: the programs are gone
#      and the user's folder is still there.
#
# Step 3 installs into /usr as root (or through sudo) and removes the package
# again, also one that was installed before the check. Skip it with
# --no-install.
#
#   scripts/package-check.sh [--no-install]
set -euo pipefail
cd "$(dirname "$0")/.."

install_step=yes
[ "${1:-}" = "--no-install" ] && install_step=no

sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)

scripts/install-deps.sh
# What the package build and the checks need: dpkg-shlibdeps (dpkg-dev) and
# file for the dependencies, and the three validators.
extra=()
for package in dpkg-dev file lintian desktop-file-utils appstream; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || extra+=("$package")
done
if [ ${#extra[@]} -gt 0 ]; then
    echo "Installing: ${extra[*]}"
    export DEBIAN_FRONTEND=noninteractive
    "${sudo_cmd[@]}" apt-get update -qq
    "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${extra[@]}"
fi

app_id=org.corvale.Corvale
build_dir=build-package
work=$(mktemp -d)
installed_here=no
cleanup() {
    status=$?
    if [ "$installed_here" = yes ] && [ $status -ne 0 ]; then
        "${sudo_cmd[@]}" apt-get purge -y -qq corvale >/dev/null 2>&1 || true
    fi
    rm -rf "$work"
    exit $status
}
trap cleanup EXIT

fail() {
    echo "PACKAGE CHECK FAILED: $*" >&2
    exit 1
}

# ---- Build ---------------------------------------------------------------
echo "== Building the package"
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cxxflags="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
ldflags="$(dpkg-buildflags --get LDFLAGS)"
cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=None -DCMAKE_INSTALL_PREFIX=/usr \
    -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_EXE_LINKER_FLAGS="$ldflags" \
    -DCORVALE_BUILD_BENCH=OFF -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON >/dev/null
# Only what is installed; the tests are built and run by scripts/test.sh.
cmake --build "$build_dir" -j"$(nproc)" --target corvale corvale-tool demo_data help_pages install_files
rm -f "$build_dir"/corvale_*.deb
(cd "$build_dir" && cpack -G DEB >/dev/null)
debs=("$build_dir"/corvale_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "cpack made no single package: ${debs[*]}"
deb=${debs[0]}
echo "Package: $deb"
dpkg-deb --field "$deb" Package Version Architecture Depends

version=$(dpkg-deb --field "$deb" Version)
changelog_version=$(dpkg-parsechangelog -l packaging/changelog -S Version)
[ "$version" = "$changelog_version" ] \
    || fail "package version $version, but packaging/changelog starts with $changelog_version"
for dependency in fonts-liberation libqt6widgets6 libqt6gui6 libqt6printsupport6 libqt6sql6 libqt6sql6-sqlite \
        qt6-translations-l10n; do
    dpkg-deb --field "$deb" Depends | grep -q "$dependency" || fail "Depends lacks $dependency"
done

# ---- 1. Validators -------------------------------------------------------
echo "== lintian"
# (As root lintian says it is not recommended; it checks all the same.)
lintian --fail-on error,warning --display-info --pedantic "$deb" || fail "lintian"
echo "lintian: no errors or warnings"

root=$work/root
dpkg-deb -x "$deb" "$root"
echo "== desktop-file-validate"
desktop-file-validate "$root/usr/share/applications/$app_id.desktop" || fail "desktop-file-validate"
echo "== appstreamcli validate"
appstreamcli validate --no-net --strict --pedantic "$root/usr/share/metainfo/$app_id.metainfo.xml" \
    || fail "appstreamcli validate"
appstreamcli validate-tree --no-net --strict "$root" || fail "appstreamcli validate-tree"

for file in usr/bin/corvale usr/bin/corvale-tool usr/libexec/corvale/corvale \
        usr/share/corvale/demo-data/crvle.ini usr/share/corvale/help/crvleh/hs10.htm \
        usr/share/corvale/translations/corvale_de.qm \
        usr/share/icons/hicolor/scalable/apps/$app_id.svg usr/share/icons/hicolor/16x16/apps/$app_id.png \
        usr/share/icons/hicolor/256x256/apps/$app_id.png \
        usr/share/man/man1/corvale.1.gz usr/share/man/man1/corvale-tool.1.gz \
        usr/share/doc/corvale/copyright usr/share/doc/corvale/changelog.gz; do
    [ -e "$root/$file" ] || fail "the package lacks /$file"
done

# smoke_start COMMAND HOME LOG: starts COMMAND (a shell command line) as a new
# user with HOME and the offscreen platform; it must still be running when
# timeout stops it after 10 s.
smoke_start() {
    local status=0
    env -u XDG_DATA_HOME -u CORVALE_DATA_DIR HOME="$2" QT_QPA_PLATFORM=offscreen \
        timeout 10 sh -c "$1" >"$3" 2>&1 || status=$?
    if [ $status -ne 124 ]; then
        cat "$3" >&2
        fail "'$1' ended with status $status before it was stopped"
    fi
}

# The seeded folder: the whole demonstration data set, accepted by the tool.
check_folder() {
    local folder=$1 tool=$2
    [ -d "$folder" ] || fail "$folder was not made"
    for file in "$root"/usr/share/corvale/demo-data/*; do
        cmp -s "$file" "$folder/$(basename "$file")" || fail "$folder/$(basename "$file") was not seeded"
    done
    "$tool" check --dir "$folder" || fail "corvale-tool check --dir $folder"
}

# ---- 2. Throw-away root --------------------------------------------------
echo "== Starting the unpacked package offscreen"
mkdir -p "$work/home1"
smoke_start "'$root/usr/bin/corvale'" "$work/home1" "$work/start1.log"
check_folder "$work/home1/.local/share/corvale" "$root/usr/bin/corvale-tool"
echo "The program started; the new user's folder holds the demonstration data set."

# ---- 3. Installing, starting as a new user twice, removing ---------------
if [ "$install_step" = no ]; then
    echo "Package check passed (without installing)."
    exit 0
fi
echo "== apt-get install $deb"
export DEBIAN_FRONTEND=noninteractive
installed_here=yes
"${sudo_cmd[@]}" apt-get install -y -qq "./$deb" || fail "apt-get install"
[ "$(command -v corvale)" = /usr/bin/corvale ] || fail "corvale is not /usr/bin/corvale"

exec_line=$(sed -n 's/^Exec=//p' "/usr/share/applications/$app_id.desktop" | sed 's/ *%[fFuUdDnNickvm]//g')
[ -n "$exec_line" ] || fail "the installed desktop entry has no Exec line"
home=$work/home2
folder=$home/.local/share/corvale
mkdir -p "$home"
echo "== Starting the desktop entry's command: $exec_line"
smoke_start "$exec_line" "$home" "$work/start2.log"
check_folder "$folder" /usr/bin/corvale-tool

# What the user keeps: a results file, pick lists and a changed configuration.
printf 'Q7R\t52101544\t1\t1/21\t99.99%%\t1/2/2026\t24-1183\tExample\tUrine\tWard 4\t\t\t\t\r\n' >"$folder/crvle.cvr"
printf 'Urine\r\nBlood culture\r\n' >"$folder/Specimen.cvw"
printf 'Ward 4\r\n' >"$folder/Source.cvw"
printf '; changed by the laboratory\r\n' >>"$folder/crvle.ini"
# The user's files; not the note of who has crvle.cvr open, which the start
# stopped by timeout leaves behind and the next start takes over.
(cd "$folder" && sha256sum -- *.cvr *.cvw *.ini >"$work/user-files.sha256")
smoke_start "$exec_line" "$home" "$work/start3.log"
(cd "$folder" && sha256sum --quiet -c "$work/user-files.sha256") || fail "a second start changed the user's files"
echo "A second start kept the user's results file, pick lists and configuration."

echo "== apt-get remove corvale"
"${sudo_cmd[@]}" apt-get remove -y -qq corvale || fail "apt-get remove"
installed_here=no
for gone in /usr/bin/corvale /usr/bin/corvale-tool /usr/libexec/corvale /usr/share/corvale \
        "/usr/share/applications/$app_id.desktop"; do
    [ ! -e "$gone" ] || fail "$gone is still there after removing the package"
done
! dpkg-query -W -f='${Status}' corvale 2>/dev/null | grep -q "ok installed" || fail "corvale is still installed"
(cd "$folder" && sha256sum --quiet -c "$work/user-files.sha256") || fail "removing the package changed the user's folder"
echo "Removing the package left the user's folder as it was."
"${sudo_cmd[@]}" apt-get purge -y -qq corvale >/dev/null 2>&1 || true
echo "Package check passed."
