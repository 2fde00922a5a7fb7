#!/usr/bin/env bash
# Same bytes everywhere: corvale-tool built for Linux and for Windows (run
# under wine) give byte-identical output, to standard output and with
# --out, for the demonstration data and a results file with awkward text.
# Each output's SHA-256 is compared; a difference fails and shows both.
#
# Usage: samebytes.sh LINUX_TOOL DEMO_DATA WINDOWS_RUNNER... WINDOWS_TOOL
#   WINDOWS_RUNNER: the command that runs a Windows program (wine and its
#   settings), followed by the Windows corvale-tool.
set -uo pipefail
[ $# -ge 4 ] || { echo "usage: $0 LINUX_TOOL DEMO_DATA WINDOWS_RUNNER... WINDOWS_TOOL" >&2; exit 2; }
linux_tool=$(realpath "$1")
demo=$(realpath "$2")
shift 2
windows=("$@")
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The same inputs, reached by the same relative names on both sides.
for side in linux windows; do
    mkdir -p "$work/$side"
    cp -r "$demo" "$work/$side/demo"
    cp "$source_dir/tests/data/percent-chart.csv" "$work/$side/chart.csv"
    # Windows-1252 and UTF-8 text, a TAB-free field of 2,000 characters,
    # HL7 separators, CSV quotes and a formula, a date that cannot be read,
    # an empty field run and a lone CR inside a field.
    long=$(printf 'x%.0s' $(seq 1 2000))
    {
        printf 'Q7R\t60267307\tEscherichia coli\t1/21\t99.99%%\t12/12/2025\tAC1\tRen\xe9 M\xfcller\tUrine\tWard 5\t\t\t\t\r\n'
        printf 'Q7R\t0\t\t\t\tsoon\tAC2\tZo\xeb\tBlood\t\t\t\t\t\r\n'
        printf 'Q7R\t60267307\tEscherichia coli\t1/21\t99.99%%\t01/02/2026\tA|B^C~D\\E&F\t"Quoted, name";x\t=SUM(A1)\t%s\t\t\t\t\r\n' "$long"
        printf 'Q7R\t12345670\tSalmonella\t\t\t03/04/2026\t\xc3\xa9t\xc3\xa9\tline\rbreak\t+1\t-2\t\t\t\t\r\n'
    } > "$work/$side/awkward.cvr"
done

run() { # side name args...
    local side=$1 name=$2
    shift 2
    local -a tool
    if [ "$side" = linux ]; then tool=("$linux_tool"); else tool=("${windows[@]}"); fi
    (cd "$work/$side" && SOURCE_DATE_EPOCH=1767225600 "${tool[@]}" "$@" > "out-$name" 2> "err-$name"; echo $? > "exit-$name")
}

cases=(
    "identify|identify --dir demo --system Q7R --code 60267307 --robustness --outcomes"
    "check|check --dir demo"
    "import|import --system P7R --strip 24 --title Enteric --max-nulls 2 --out imported chart.csv"
    "table-csv|export-table --dir demo --system Q7R"
    "table-tsv|export-table --dir demo --system Q7R --format tsv"
    "table-source|export-table --dir demo --system Q7R --format source"
    "table-file|export-table --dir demo --system Q7R --format csv-semicolon --out table.csv"
    "csv|export awkward.cvr --format csv"
    "hl7|export awkward.cvr --format hl7"
    "fhir|export awkward.cvr --format fhir"
    "csv-file|export awkward.cvr --format csv --out export.csv"
    "hl7-file|export awkward.cvr --format hl7 --out export.hl7"
    "fhir-file|export awkward.cvr --format fhir --out export.json"
)
for entry in "${cases[@]}"; do
    name=${entry%%|*}
    read -r -a args <<< "${entry#*|}"
    run linux "$name" "${args[@]}"
    run windows "$name" "${args[@]}"
done

# import names the folder it wrote to, as each system writes a path
# (/tmp/.../imported, Z:\tmp\...\imported): that name alone is put in
# common before comparing.
for side in linux windows; do
    native_work=$(printf 'Z:%s' "$work/$side/imported" | tr / '\\')
    python3 - "$work/$side/out-import" "$work/$side/imported" "$native_work" <<'PY'
import sys
path, posix, native = sys.argv[1], sys.argv[2].encode(), sys.argv[3].encode()
data = open(path, 'rb').read()
open(path, 'wb').write(data.replace(native, b'FOLDER').replace(posix, b'FOLDER'))
PY
done

failed=0
compared=0
for file in $(cd "$work/linux" && find . -type f ! -name 'err-*' ! -path './demo/*' ! -name chart.csv ! -name awkward.cvr | sort); do
    compared=$((compared + 1))
    if [ ! -f "$work/windows/$file" ]; then
        echo "FAIL: $file: made on Linux, not on Windows"
        failed=1
        continue
    fi
    linux_sum=$(sha256sum < "$work/linux/$file" | cut -c1-64)
    windows_sum=$(sha256sum < "$work/windows/$file" | cut -c1-64)
    if [ "$linux_sum" != "$windows_sum" ]; then
        echo "FAIL: $file differs: Linux $linux_sum, Windows $windows_sum"
        diff <(od -c "$work/linux/$file" | head -20) <(od -c "$work/windows/$file" | head -20)
        failed=1
    fi
done
# What Windows made and Linux did not.
for file in $(cd "$work/windows" && find . -type f ! -name 'err-*' ! -path './demo/*' | sort); do
    [ -f "$work/linux/$file" ] || { echo "FAIL: $file: made on Windows, not on Linux"; failed=1; }
done
# Every command did its work (an error on both sides is no sameness).
for entry in "${cases[@]}"; do
    name=${entry%%|*}
    code=$(cat "$work/linux/exit-$name")
    if [ "$code" != 0 ]; then
        echo "FAIL: $name exits $code on Linux: $(head -3 "$work/linux/err-$name")"
        failed=1
    fi
done
[ "$compared" -ge 20 ] || { echo "FAIL: only $compared outputs compared"; failed=1; }
if [ "$failed" = 0 ]; then
    echo "same bytes: $compared outputs of ${#cases[@]} commands identical on Linux and Windows"
fi
exit "$failed"
