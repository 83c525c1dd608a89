#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Times `vindle-check -r -q` over a folder of Kickstart-like images against `cat` of the same files
# to /dev/null, and `vindle-check -r --json` (which hashes every file) against `sha1sum` of the
# same files, and measures vindle-check's peak resident memory. Both read warm files (the folder
# is read once before timing), so the figures compare the analysis with reading alone.
#
# Usage: bench/run-folder.sh [COUNT]     (COUNT images, 2000 unless given)
# Environment: VINDLE_BENCH_DIR (build folder, default build/bench), VINDLE_BENCH_RUNS (timed
# runs of each command, the best one counts; default 5).
# Goals: vindle-check -q at most 1.5 times cat's wall time, --json at most 1.3 times sha1sum's,
# peak resident memory below 16 MB.
set -euo pipefail
cd "$(dirname "$0")/.."

count=${1:-2000}
build=${VINDLE_BENCH_DIR:-build/bench}
runs=${VINDLE_BENCH_RUNS:-5}
folder="$build/images-$count"

[ -x /usr/bin/time ] || { echo "run-folder.sh needs /usr/bin/time (Debian package time)" >&2; exit 1; }

echo "== Build (Release) in $build" >&2
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVINDLE_BUILD_BENCH=ON \
    -DVINDLE_BUILD_CLI=ON -DVINDLE_BUILD_APP=OFF -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target vindle-check vindle_bench_folder >/dev/null
check="$build/cli/vindle-check"

if [ ! -f "$folder/.complete" ]; then
    echo "== Writing $count images to $folder" >&2
    rm -rf "$folder"
    "$build/bench/vindle_bench_folder" "$folder" "$count" >&2
    touch "$folder/.complete"
fi
files=("$folder"/*.rom)
megabytes=$(du -sm --apparent-size "$folder" | cut -f1)

# Best wall time of $runs runs of the command given, in seconds.
best_time() {
    local best="" start end elapsed
    for _ in $(seq "$runs"); do
        start=$(date +%s%N)
        "$@" >/dev/null
        end=$(date +%s%N)
        elapsed=$((end - start))
        if [ -z "$best" ] || [ "$elapsed" -lt "$best" ]; then best=$elapsed; fi
    done
    awk -v ns="$best" 'BEGIN { printf "%.3f", ns / 1e9 }'
}

cat_all() { cat "${files[@]}" >/dev/null; }
check_all() {
    local status=0
    "$check" -r -q "$folder" || status=$?
    if [ "$status" -ne 0 ]; then
        echo "vindle-check refused or found BAD images in $folder (exit status $status)" >&2
        exit 1
    fi
}

sha1_all() { sha1sum "${files[@]}" >/dev/null; }
json_all() { "$check" -r --json "$folder" >/dev/null || true; }

echo "== Timing ${#files[@]} files, $megabytes MB, best of $runs runs" >&2
cat_all  # warm the page cache
cat_seconds=$(best_time cat_all)
check_seconds=$(best_time check_all)
sha1_seconds=$(best_time sha1_all)
json_seconds=$(best_time json_all)
peak_kb=$(/usr/bin/time -v "$check" -r -q "$folder" 2>&1 >/dev/null |
    awk -F': ' '/Maximum resident set size/ { print $2 }')

awk -v cat="$cat_seconds" -v check="$check_seconds" -v kb="$peak_kb" -v n="${#files[@]}" \
    -v sha1="$sha1_seconds" -v json="$json_seconds" \
    -v mb="$megabytes" 'BEGIN {
    ratio = check / cat
    printf "images:             %d files, %d MB\n", n, mb
    printf "cat to /dev/null:   %.3f s\n", cat
    printf "vindle-check -r -q: %.3f s\n", check
    printf "ratio:              %.2f (goal: at most 1.50) %s\n", ratio, ratio <= 1.5 ? "met" : "MISSED"
    printf "sha1sum:            %.3f s\n", sha1
    printf "vindle-check --json: %.3f s\n", json
    printf "json ratio:         %.2f (goal: at most 1.30) %s\n", json / sha1, json / sha1 <= 1.3 ? "met" : "MISSED"
    printf "peak resident:      %.1f MB (goal: below 16 MB) %s\n", kb / 1024, kb < 16384 ? "met" : "MISSED"
}'
