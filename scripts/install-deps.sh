#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the program need,
# when any of them is missing. Runs as root (or through sudo).
set -euo pipefail

packages=(
    cmake g++ make
    qt6-base-dev          # Qt 6 Core, Gui, Widgets, PrintSupport, Sql, Test
    qt6-tools-dev qt6-l10n-tools  # Qt Linguist's lupdate and lrelease, and their CMake functions
    qt6-translations-l10n # Qt's own translations (qtbase_de.qm): its dialogs' buttons
    libqt6sql6-sqlite     # the archive's SQLite driver (the default archive, the local queue)
    libqt6sql6-psql       # the archive's PostgreSQL driver (a shared archive)
    postgresql            # a private server the archive's tests start themselves
    fonts-liberation      # Arial, Times New Roman and Courier New metrics
    poppler-utils         # pdftotext, used by the report tests
    binutils              # readelf: the libraries corvale-tool links
    librsvg2-bin          # rsvg-convert: the icon's PNG sizes
    python3 python3-hl7   # an HL7 v2 parser that reads the exported messages back
    python3-jsonschema    # validates the exported FHIR bundle
    libreoffice-calc-nogui  # opens the spreadsheet CSV as a user would, and saves it back
)

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$package")
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

echo "Installing: ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
    sudo_cmd=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
