#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Times vindle-check over a folder of Kickstart-like images in pairs of commands, run in turn
# (A B A B ...), so that each pair's ratio A/B holds even when the machine's speed drifts; prints
# the median and the minimum of the ratios, and the peak resident memory of each vindle-check run.
# Every file is read warm (the folder is read once before timing).
#
# The pairs (A against B):
#   vindle-check -r -q -j 1        against  the read-and-sum floor     (goal: median at most 1.05)
#   vindle-check -r -q (-j default) against as many floor processes side by side (goal: at most
#                                  1.15; vindle_read_floor -p N, N the default -j)
#   vindle-check -r -q (-j default) against vindle-check -r -q -j 1    (goal: at most 0.15 on 15
#                                  cores, over 20000 images)
#   vindle-check -r -q (-j default) against vindle-check -r -q -j 2, both under a quota of 2 CPUs
#                                  (goal: at most 1.05; needs systemd-run --scope, else skipped)
#   vindle-check -r -q -j 1        against  cat of the same files      (no goal: a yardstick)
#   vindle-check -r -j 1 (the default line) against  vindle-check -r -q -j 1  (goal: at most 1.40,
#                                  that is 1.3 times the 1.07 the line cost before it looked every
#                                  file up in the known dumps)
#   vindle-check -r --json --no-hashes -j 1  against  vindle-check -r -q -j 1  (goal: at most 1.25)
#   vindle-check -r --json -j 1    against  vindle-check -r -q -j 1    (no goal: the cost of the
#                                  crc32, md5 and sha1 of every file, which --json carries)
#   vindle-check -r --json -j 1    against  sha1sum of the same files  (no goal: a yardstick)
#   vindle-check -r --structure --json -j 1 against vindle-check -r --json -j 1   (no goal)
#   vindle-check -q -j 1 of a zip of the folder against  bsdtar -xOf of it  (goal: at most 1.30;
#                                  needs bsdtar, Debian package libarchive-tools)
# With VINDLE_BENCH_BEFORE naming an earlier vindle-check, also against it:
#   vindle-check -r --json -j 1    (goal: at most 0.80 of the earlier one)
#   vindle-check -r --hashes -j 1  (goal: at most 0.40 of the earlier one)
# A pair whose option vindle-check --help does not list is skipped; without -j the serial pairs
# run without it.
#
# Usage: bench/run-folder.sh [COUNT]     (COUNT images, 2000 unless given; the -j pair is meant
#                                         for 20000)
# Environment: VINDLE_BENCH_DIR (build folder, default build/bench), VINDLE_BENCH_RUNS (pairs run
# for each comparison, default 11), VINDLE_BENCH_BEFORE (an earlier vindle-check to compare with).
# Peak resident memory goal: below 32 MB.
set -euo pipefail
cd "$(dirname "$0")/.."

count=${1:-2000}
build=${VINDLE_BENCH_DIR:-build/bench}
runs=${VINDLE_BENCH_RUNS:-11}
folder="$build/images-$count"

[ -x /usr/bin/time ] || { echo "run-folder.sh needs /usr/bin/time (Debian package time)" >&2; exit 1; }

echo "== Build (Release) in $build" >&2
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVINDLE_BUILD_BENCH=ON \
    -DVINDLE_BUILD_CLI=ON -DVINDLE_BUILD_APP=OFF -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target vindle-check vindle_bench_folder \
    vindle_read_floor >/dev/null
check="$PWD/$build/cli/vindle-check"
floor="$PWD/$build/bench/vindle_read_floor"
before=${VINDLE_BENCH_BEFORE:-}

# The mark of a finished folder lies beside it, not in it, where -r would count it as a file.
complete="$folder.complete"
if [ -f "$folder/.complete" ]; then mv "$folder/.complete" "$complete"; fi
if [ ! -f "$complete" ]; then
    echo "== Writing $count images to $folder" >&2
    rm -rf "$folder" "$folder.zip"
    "$build/bench/vindle_bench_folder" "$folder" "$count" >&2
    touch "$complete"
fi
cd "$folder"
files=(*.rom)
megabytes=$(du -sm --apparent-size . | cut -f1)

help=$("$check" --help)
lists() { grep -q -- "$1" <<<"$help"; }
serial=()
if lists "-j,"; then serial=(-j 1); fi

# The commands, as arrays of words. Each writes to /dev/null; vindle-check checks the folder it
# runs in.
cat_files=(cat -- "${files[@]}")
floor_files=("$floor" "${files[@]}")
# The default -j, near enough: the cores, no more than the CPU quota of the cgroup mounted at
# /sys/fs/cgroup (a container's own); vindle-check itself reads its own group's.
jobs=$(nproc)
for quota in /sys/fs/cgroup/cpu.max /sys/fs/cgroup/cpu/cpu.cfs_quota_us; do
    [ -r "$quota" ] || continue
    read -r q p _ < "$quota"
    [ -z "${p:-}" ] && p=$(cat /sys/fs/cgroup/cpu/cpu.cfs_period_us 2>/dev/null || echo 0)
    if [ "$q" != max ] && [ "$q" -gt 0 ] 2>/dev/null && [ "$p" -gt 0 ]; then
        limit=$(((q + p - 1) / p))
        [ "$limit" -lt "$jobs" ] && jobs=$limit
    fi
done
floor_side_by_side=("$floor" -p "$jobs" "${files[@]}")
two_cpus=(systemd-run --scope --quiet -p CPUQuota=200%)
quota_default=("${two_cpus[@]}" "$check" -r -q .)
quota_two=("${two_cpus[@]}" "$check" -r -q -j 2 .)
sha1_files=(sha1sum -- "${files[@]}")
quiet_serial=("$check" -r -q "${serial[@]}" .)
quiet_default=("$check" -r -q .)
line_serial=("$check" -r "${serial[@]}" .)
json_serial=("$check" -r --json "${serial[@]}" .)
lean_json_serial=("$check" -r --json --no-hashes "${serial[@]}" .)
structure_serial=("$check" -r --structure --json "${serial[@]}" .)

peak_file=$(mktemp)
trap 'rm -f "$peak_file"' EXIT

# timed NAME: runs the command in array NAME under /usr/bin/time; prints its wall time in
# nanoseconds and leaves its peak resident memory (KB) in $peak_file. A command that fails (for
# vindle-check: refuses or finds a BAD image, which this folder does not hold) ends the script.
timed() {
    local -n command=$1
    local start end status=0
    start=$(date +%s%N)
    /usr/bin/time -f "%M" -o "$peak_file" "${command[@]}" >/dev/null || status=$?
    end=$(date +%s%N)
    if [ "$status" -ne 0 ]; then
        echo "${command[*]:0:4} ... failed in $folder (exit status $status)" >&2
        exit 1
    fi
    echo $((end - start))
}

median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# pair LABEL GOAL A B: $runs runs of A and of B in turn, after one of each not counted. GOAL 0:
# a yardstick with no goal.
pair() {
    local label=$1 goal=$2 a=$3 b=$4 ratios=() a_times=() b_times=() peak=0 kb
    timed "$a" >/dev/null
    timed "$b" >/dev/null
    for _ in $(seq "$runs"); do
        a_times+=("$(timed "$a")")
        kb=$(tail -1 "$peak_file")
        if [ "$kb" -gt "$peak" ]; then peak=$kb; fi
        b_times+=("$(timed "$b")")
        ratios+=("$(awk -v a="${a_times[-1]}" -v b="${b_times[-1]}" 'BEGIN { printf "%.4f", a / b }')")
    done
    awk -v label="$label" -v goal="$goal" -v n="$runs" -v peak="$peak" \
        -v at="$(printf '%s\n' "${a_times[@]}" | median)" \
        -v bt="$(printf '%s\n' "${b_times[@]}" | median)" \
        -v ratio="$(printf '%s\n' "${ratios[@]}" | median)" \
        -v least="$(printf '%s\n' "${ratios[@]}" | sort -g | head -1)" 'BEGIN {
            printf "%s\n", label
            printf "  median A %.3f s, median B %.3f s; A/B over %d pairs: median %.3f, min %.3f",
                at / 1e9, bt / 1e9, n, ratio, least
            if (goal > 0) printf " (goal: at most %.2f) %s", goal, ratio <= goal ? "met" : "MISSED"
            printf "\n  peak resident memory of A: %.1f MB\n", peak / 1024
        }'
}

echo "== ${#files[@]} files, $megabytes MB; $runs pairs each" >&2
echo "images: ${#files[@]} files, $megabytes MB"
"${cat_files[@]}" >/dev/null  # warm the page cache

pair "vindle-check -r -q${serial[*]:+ ${serial[*]}} / read-and-sum floor" 1.05 quiet_serial floor_files
pair "vindle-check -r -q${serial[*]:+ ${serial[*]}} / cat" 0 quiet_serial cat_files
if lists "-j,"; then
    pair "vindle-check -r -q (-j default) / $jobs floor processes side by side" 1.15 quiet_default \
        floor_side_by_side
    pair "vindle-check -r -q (-j default) / vindle-check -r -q -j 1" 0.15 quiet_default quiet_serial
    if "${two_cpus[@]}" true 2>/dev/null; then
        pair "vindle-check -r -q (-j default) / -j 2, both under a quota of 2 CPUs" 1.05 \
            quota_default quota_two
    else
        echo "vindle-check under a quota of 2 CPUs: skipped, no systemd-run --scope here"
    fi
else
    echo "vindle-check -r -q (-j default) / -j 1: skipped, vindle-check has no -j"
fi
pair "vindle-check -r${serial[*]:+ ${serial[*]}} (default line) / vindle-check -r -q${serial[*]:+ ${serial[*]}}" 1.40 \
    line_serial quiet_serial
if lists "--no-hashes"; then
    pair "vindle-check -r --json --no-hashes${serial[*]:+ ${serial[*]}} / vindle-check -r -q${serial[*]:+ ${serial[*]}}" 1.25 \
        lean_json_serial quiet_serial
    pair "vindle-check -r --json${serial[*]:+ ${serial[*]}} / vindle-check -r -q${serial[*]:+ ${serial[*]}}" 0 json_serial quiet_serial
else
    pair "vindle-check -r --json${serial[*]:+ ${serial[*]}} / vindle-check -r -q${serial[*]:+ ${serial[*]}}" 1.25 json_serial quiet_serial
fi
pair "vindle-check -r --json${serial[*]:+ ${serial[*]}} / sha1sum" 0 json_serial sha1_files
if lists "--structure"; then
    pair "vindle-check -r --structure --json${serial[*]:+ ${serial[*]}} / vindle-check -r --json${serial[*]:+ ${serial[*]}}" 0 \
        structure_serial json_serial
else
    echo "vindle-check --structure --json / --json: skipped, vindle-check has no --structure"
fi
# The folder as a collector keeps it: one zip archive (made once, beside the folder), checked entry
# by entry against unpacking it.
if command -v bsdtar >/dev/null && lists "--json"; then
    zip="$PWD.zip"
    if [ ! -f "$zip" ]; then
        echo "== Writing $zip" >&2
        bsdtar -c --format zip -f "$zip.part" -- "${files[@]}" && mv "$zip.part" "$zip"
    fi
    zip_check=("$check" -q "${serial[@]}" "$zip")
    zip_unpack=(bsdtar -xOf "$zip")
    pair "vindle-check -q${serial[*]:+ ${serial[*]}} of a zip / bsdtar -xOf of it" 1.30 zip_check zip_unpack
else
    echo "vindle-check of a zip / bsdtar -xOf: skipped, no bsdtar"
fi
if [ -n "$before" ]; then
    before_json=("$before" -r --json "${serial[@]}" .)
    pair "vindle-check -r --json${serial[*]:+ ${serial[*]}} / the earlier one's" 0.80 json_serial before_json
    if lists "--hashes"; then
        hashes_serial=("$check" -r --hashes "${serial[@]}" .)
        before_hashes=("$before" -r --hashes "${serial[@]}" .)
        pair "vindle-check -r --hashes${serial[*]:+ ${serial[*]}} / the earlier one's" 0.40 \
            hashes_serial before_hashes
    fi
fi
echo "peak resident memory goal: below 32 MB"
