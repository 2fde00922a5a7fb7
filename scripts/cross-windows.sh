#!/usr/bin/env bash
# Builds the engine, corvale-tool and their tests for Windows x64 on this
# Debian machine and runs the tests under wine; then packs corvale-tool
# with the DLLs it needs into a portable zip.
#
# Everything comes from Debian: MinGW-w64 and wine from its packages,
# SQLite and Qt (Core, Sql with its SQLite driver, and Test) from its
# source packages, cross-built once into a cache
# folder ($CORVALE_CROSS_CACHE, by default /var/cache/corvale-cross) and
# reused for as long as the source versions stay the same.
#
# Usage: scripts/cross-windows.sh [--toolchain-only]
#   --toolchain-only  stop once SQLite and Qt for Windows are in the cache
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
cache=${CORVALE_CROSS_CACHE:-/var/cache/corvale-cross}
build=${CORVALE_CROSS_BUILD:-$root/build-windows}
jobs=${CORVALE_CROSS_JOBS:-2}
# Other work on the machine comes first.
niceness=${CORVALE_CROSS_NICE:-10}
toolchain_only=0
[ "${1:-}" = --toolchain-only ] && toolchain_only=1

say() { printf '== %s (%ss)\n' "$*" "$SECONDS"; }

# --- Debian packages -------------------------------------------------------
packages=(
    g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix   # std::thread and
    binutils-mingw-w64-x86-64 mingw-w64-x86-64-dev          # friends need posix
    wine wine64                 # runs the Windows tests on this machine
    dpkg-dev                    # dpkg-source: unpacks Debian source packages
    tcl                         # SQLite's build makes its one-file source with tclsh
    ninja-build cmake xz-utils zip
    qt6-base-dev qt6-base-dev-tools  # moc, rcc and uic for the cross build
)
missing=()
for package in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" \
        || missing+=("$package")
done
if [ ${#missing[@]} -gt 0 ]; then
    say "installing ${missing[*]}"
    sudo_cmd=()
    [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
    export DEBIAN_FRONTEND=noninteractive
    "${sudo_cmd[@]}" apt-get update -qq
    "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# --- Source packages -------------------------------------------------------
# A private apt configuration with the release's source index: the
# machine's own sources stay as they are.
mkdir -p "$cache/apt/lists/partial" "$cache/apt/archives/partial" "$cache/src"
suite=$(. /etc/os-release && echo "$VERSION_CODENAME")
cat > "$cache/apt/sources.list" <<SOURCES
deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian $suite main
SOURCES
apt_private=(-o "Dir::Etc::SourceList=$cache/apt/sources.list" -o Dir::Etc::SourceParts=/dev/null
             -o "Dir::State::Lists=$cache/apt/lists" -o "Dir::Cache=$cache/apt")

# The version the release's index holds (the installed Qt for the host
# tools must be the same version as the Qt built for Windows).
source_version() {
    apt-cache "${apt_private[@]}" showsrc "$1" 2>/dev/null | awk '/^Version:/ { print $2; exit }'
}
if [ -z "$(source_version qt6-base)" ]; then
    say "reading the source index"
    apt-get "${apt_private[@]}" update -qq
fi
qt_version=$(source_version qt6-base)
sqlite_version=$(source_version sqlite3)
host_qt=$(dpkg-query -W -f='${Version}' qt6-base-dev)
if [ "$qt_version" != "$host_qt" ]; then
    echo "Qt's source package is $qt_version but the installed qt6-base-dev is $host_qt;" \
         "run apt-get upgrade so that both are the same." >&2
    exit 1
fi

unpack() { # package version folder
    local package=$1 version=$2 folder=$3
    if [ ! -f "$folder/.unpacked-$version" ]; then
        say "fetching and unpacking $package $version"
        rm -rf "$folder"
        (cd "$cache/src" && apt-get "${apt_private[@]}" source --download-only -qq "$package=$version" >/dev/null 2>&1 \
            && dpkg-source -x --no-check "${package}_${version#*:}.dsc" "$folder" >/dev/null 2>&1)
        touch "$folder/.unpacked-$version"
    fi
}

# --- Toolchain file ---------------------------------------------------------
prefix="$cache/x86_64-w64-mingw32"
mkdir -p "$prefix"
cat > "$cache/toolchain.cmake" <<TOOLCHAIN
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32 $prefix)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
TOOLCHAIN

# --- SQLite -----------------------------------------------------------------
if [ ! -f "$prefix/.sqlite-$sqlite_version" ]; then
    unpack sqlite3 "$sqlite_version" "$cache/src/sqlite"
    say "building SQLite $sqlite_version for Windows"
    work=$(mktemp -d)
    (cd "$work" && nice -n "$niceness" "$cache/src/sqlite/configure" --disable-tcl >/dev/null \
        && nice -n "$niceness" make -s sqlite3.c >/dev/null 2>&1)
    # The options Debian builds its own SQLite with.
    nice -n "$niceness" x86_64-w64-mingw32-gcc-posix -O2 -fno-strict-aliasing \
        -DSQLITE_SECURE_DELETE -DSQLITE_ENABLE_COLUMN_METADATA \
        -DSQLITE_ENABLE_FTS3 -DSQLITE_ENABLE_FTS3_PARENTHESIS -DSQLITE_ENABLE_RTREE=1 \
        -DSQLITE_ENABLE_UNLOCK_NOTIFY -DSQLITE_ENABLE_DBSTAT_VTAB -DSQLITE_ENABLE_JSON1 \
        -DSQLITE_LIKE_DOESNT_MATCH_BLOBS -DSQLITE_THREADSAFE=1 -DSQLITE_USE_URI=1 \
        -DSQLITE_MAX_SCHEMA_RETRY=25 -DSQLITE_MAX_VARIABLE_NUMBER=250000 \
        -c "$work/sqlite3.c" -o "$work/sqlite3.o"
    mkdir -p "$prefix/include" "$prefix/lib"
    x86_64-w64-mingw32-ar rcs "$prefix/lib/libsqlite3.a" "$work/sqlite3.o"
    cp "$work/sqlite3.h" "$work/sqlite3ext.h" "$prefix/include/" 2>/dev/null \
        || cp "$work/sqlite3.h" "$prefix/include/"
    rm -rf "$work"
    touch "$prefix/.sqlite-$sqlite_version"
fi

# --- Qt -----------------------------------------------------------------------
qt="$cache/qt6-windows"
if [ ! -f "$qt/.built-$qt_version" ]; then
    unpack qt6-base "$qt_version" "$cache/src/qtbase"
    say "building Qt $qt_version for Windows (Core, Sql, Test)"
    rm -rf "$qt"
    # Only what the engine, the tool and their tests use (Qt Gui, for the
    # tool's report and the window, is the next step); the third-party
    # libraries from Qt's own source (Debian's build uses the system's).
    # A build that was stopped goes on where it was, without configuring
    # again.
    if [ ! -f "$cache/build-qt/build.ninja" ]; then
        nice -n "$niceness" cmake -G Ninja -S "$cache/src/qtbase" -B "$cache/build-qt" \
            -DCMAKE_TOOLCHAIN_FILE="$cache/toolchain.cmake" \
            -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
            -DCMAKE_INSTALL_PREFIX="$qt" -DCMAKE_BUILD_TYPE=Release \
            -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF \
            -DFEATURE_gui=OFF -DFEATURE_widgets=OFF -DFEATURE_network=OFF -DFEATURE_dbus=OFF \
            -DFEATURE_opengl=OFF -DFEATURE_vulkan=OFF -DFEATURE_concurrent=OFF \
            -DFEATURE_xml=OFF -DFEATURE_printsupport=OFF -DFEATURE_direct2d=OFF \
            -DFEATURE_sql_psql=OFF -DFEATURE_sql_odbc=OFF -DFEATURE_sql_mysql=OFF \
            -DFEATURE_sql_ibase=OFF -DFEATURE_sql_oci=OFF -DFEATURE_sql_db2=OFF \
            -DFEATURE_sql_sqlite=ON -DFEATURE_system_sqlite=ON \
            -DSQLite3_INCLUDE_DIR="$prefix/include" -DSQLite3_LIBRARY="$prefix/lib/libsqlite3.a" \
            -DFEATURE_system_zlib=OFF -DFEATURE_system_pcre2=OFF \
            -DFEATURE_system_freetype=OFF -DFEATURE_system_harfbuzz=OFF \
            -DFEATURE_system_png=OFF -DFEATURE_system_jpeg=OFF \
            -DFEATURE_system_doubleconversion=OFF -DFEATURE_zstd=OFF \
            -DFEATURE_icu=OFF -DFEATURE_openssl=OFF -DFEATURE_glib=OFF \
            >"$cache/qt-configure.log" 2>&1 \
            || { tail -40 "$cache/qt-configure.log" >&2; exit 1; }
    fi
    nice -n "$niceness" cmake --build "$cache/build-qt" -j"$jobs" >>"$cache/qt-build.log" 2>&1 \
        || { tail -40 "$cache/qt-build.log" >&2; exit 1; }
    nice -n "$niceness" cmake --install "$cache/build-qt" >/dev/null
    rm -rf "$cache/build-qt"
    touch "$qt/.built-$qt_version"
    say "Qt for Windows is in $qt"
fi
[ "$toolchain_only" = 1 ] && exit 0

# --- wine ---------------------------------------------------------------------
# A wine prefix of the build's own; the Windows programs find Qt's DLLs and
# MinGW's runtime through WINEPATH.
mingw_runtime=$(dirname "$(x86_64-w64-mingw32-g++-posix -print-file-name=libstdc++-6.dll)")
winpthread=$(dirname "$(x86_64-w64-mingw32-g++-posix -print-file-name=libwinpthread-1.dll)")
mkdir -p "$build"
export WINEPREFIX="$build/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
if [ ! -f "$WINEPREFIX/system.reg" ]; then
    say "making a wine prefix"
    wineboot -i >/dev/null 2>&1 || true
    wineserver -w || true
fi
runner="$build/wine-run"
cat > "$runner" <<RUNNER
#!/bin/sh
# Runs a Windows program of this build under wine. A test's report goes to
# a file, then to standard output: under wine, what QtTest writes to a pipe
# is lost.
export WINEPREFIX="$WINEPREFIX" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
export WINEPATH="$(winepath -w "$qt/bin" 2>/dev/null);$(winepath -w "$mingw_runtime" 2>/dev/null);$(winepath -w "$winpthread" 2>/dev/null)"
case "\$(basename "\$1")" in
tst_*.exe)
    report=\$(mktemp "\${TMPDIR:-/tmp}/corvale-wine-test.XXXXXX")
    wine "\$@" -o "Z:\$(printf '%s' "\$report" | tr / '\\\\'),txt"
    status=\$?
    cat "\$report"
    rm -f "\$report"
    exit \$status ;;
esac
exec wine "\$@"
RUNNER
chmod +x "$runner"

# --- Corvale ------------------------------------------------------------------
say "building the engine, corvale-tool and their tests for Windows"
cmake -G Ninja -S "$root" -B "$build" \
    -DCMAKE_TOOLCHAIN_FILE="$qt/lib/cmake/Qt6/qt.toolchain.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DCORVALE_WERROR=ON \
    -DCMAKE_CROSSCOMPILING_EMULATOR="$runner" >"$build/configure.log" 2>&1 \
    || { tail -40 "$build/configure.log" >&2; exit 1; }
nice -n "$niceness" cmake --build "$build" -j"$jobs"

say "running the tests under wine"
(cd "$build" && QT_QPA_PLATFORM=offscreen ctest --output-on-failure --timeout 900 -j"$jobs")

# --- Same bytes on Linux and Windows -----------------------------------------
linux_tool="$root/build/bin/corvale-tool"
if [ ! -x "$linux_tool" ]; then
    say "building corvale-tool for Linux (scripts/test.sh has not run)"
    cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCORVALE_WERROR=ON >/dev/null
    cmake --build "$root/build" -j"$jobs" --target corvale-tool demo_data
fi
say "comparing the tool's output on Linux and under wine"
"$root/tests/tool/samebytes.sh" "$linux_tool" "$root/build/demo-data" "$runner" "$build/bin/corvale-tool.exe"

# --- Portable zip ---------------------------------------------------------------
# corvale-tool.exe, the DLLs it loads (found with objdump -p, then theirs,
# from Qt's and MinGW's folders; Windows' own are on every machine) and the
# SQLite driver, which Qt loads from the program's folder.
say "packing the portable zip"
version=$(sed -n 's/^project(corvale VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
name="corvale-tool-$version-windows-x64"
dist="$build/$name"
rm -rf "$dist" "$build/$name.zip"
mkdir -p "$dist/sqldrivers"
cp "$build/bin/corvale-tool.exe" "$dist/"
cp "$qt/plugins/sqldrivers/qsqlite.dll" "$dist/sqldrivers/"
cp "$root/data/demo/crvle.ini" "$dist/" 2>/dev/null || true
pending=("$dist/corvale-tool.exe" "$dist/sqldrivers/qsqlite.dll")
while [ ${#pending[@]} -gt 0 ]; do
    binary=${pending[0]}
    pending=("${pending[@]:1}")
    for dll in $(x86_64-w64-mingw32-objdump -p "$binary" | sed -n 's/^\s*DLL Name: //p'); do
        [ -f "$dist/$dll" ] && continue
        for folder in "$qt/bin" "$mingw_runtime" "$winpthread"; do
            if [ -f "$folder/$dll" ]; then
                cp "$folder/$dll" "$dist/"
                pending+=("$dist/$dll")
                break
            fi
        done
    done
done
rm -f "$dist/crvle.ini"
cp -r "$root/build/demo-data" "$dist/demo-data"
rm -f "$dist/demo-data/check.stamp"
(cd "$build" && zip -qr "$name.zip" "$name")
# The zip alone: unpacked elsewhere and run with no other DLL in reach.
check=$(mktemp -d)
(cd "$check" && unzip -q "$build/$name.zip")
zipped() { (cd "$check/$name" && WINEPREFIX="$WINEPREFIX" WINEDEBUG=-all WINEPATH= wine ./corvale-tool.exe "$@" 2>&1); }
printf 'Q7R\t60267307\tEscherichia coli\t1/21\t99.99%%\t12/12/2025\tAC1\tRene\tUrine\t\t\t\t\t\r\n' > "$check/$name/zip.cvr"
problem=""
zipped check --dir demo-data >/dev/null || problem="check: $(zipped check --dir demo-data)"
# The archive opens through the SQLite driver, a plugin the zip must carry.
[ -z "$problem" ] && { zipped archive import --dir demo-data zip.cvr >/dev/null || problem="archive import: $(zipped archive import --dir demo-data zip.cvr)"; }
[ -z "$problem" ] && { zipped archive verify --dir demo-data >/dev/null || problem="archive verify: $(zipped archive verify --dir demo-data)"; }
rm -rf "$check"
if [ -n "$problem" ]; then
    echo "The portable zip does not work on its own: $problem" >&2
    exit 1
fi
say "done: $build/$name.zip ($(du -h "$build/$name.zip" | cut -f1))"
