#!/usr/bin/env bash
# Installs what is missing, builds, and starts the program on the bundled
# demonstration data in a working folder of its own (build/demo-run), so
# that nothing the repository tracks is ever written. Results files and pick
# lists kept there survive the next run.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$(nproc)"

work=build/demo-run
mkdir -p "$work"
# The data set is refreshed from the build; the user's own files stay.
cp -f build/demo-data/*.cvw build/demo-data/crvle.ini "$work"/
cd "$work"
exec ../bin/corvale "$@"
