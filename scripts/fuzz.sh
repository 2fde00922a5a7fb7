#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a bounded time
# (default 40 seconds each), starting from the corpus in the repository:
# every folder of fuzz/corpus is a target's.
# Any crash, sanitizer report or broken property fails the run; the input
# that broke it is left in build-fuzz/findings/<target>/.
#
#   scripts/fuzz.sh [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-40}"

scripts/install-deps.sh
extra=()
for package in clang libclang-rt-14-dev; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || extra+=("$package")
done
if [ ${#extra[@]} -gt 0 ]; then
    sudo_cmd=()
    [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${extra[@]}"
fi

targets=()
for folder in fuzz/corpus/*/; do
    targets+=("$(basename "$folder")")
done
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCORVALE_FUZZ=ON \
    -DCORVALE_BUILD_BENCH=OFF >/dev/null
cmake --build build-fuzz -j"$(nproc)" --target "${targets[@]}"

# Qt's own one-time allocations are not leaks of the readers.
export ASAN_OPTIONS="detect_leaks=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
status=0
for target in "${targets[@]}"; do
    work="build-fuzz/corpus/$target"
    findings="build-fuzz/findings/$target"
    mkdir -p "$work" "$findings"
    cp -n fuzz/corpus/"$target"/* "$work"/ 2>/dev/null || true
    echo "== $target: ${seconds} s"
    if ! build-fuzz/fuzz/"$target" -max_total_time="$seconds" -print_final_stats=1 \
            -artifact_prefix="$findings/" "$work" 2>"build-fuzz/$target.log"; then
        echo "$target FAILED; see build-fuzz/$target.log and $findings/"
        tail -n 30 "build-fuzz/$target.log"
        status=1
    fi
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "build-fuzz/$target.log")
    grep -E "stat::number_of_executed_units|stat::peak_rss_mb" "build-fuzz/$target.log" || true
    if [ -n "$runs" ]; then echo "$target: $((runs * 60 / seconds)) runs a minute"; fi
done
exit $status
