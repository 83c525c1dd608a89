#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the fuzz targets (clang-14, libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer)
# and runs every one of them for SECONDS (default 600) in parallel on the cores available, each
# from its kept corpus and its seeds. The new inputs that reach code no kept input reaches are then
# merged back into the kept corpus (fuzz/corpus/TARGET), and each target's executions, rate,
# coverage and findings are printed. A finding (crash, sanitizer report, broken invariant, leak,
# input slower than 10 s or over 2 GB) is left in build/fuzz/findings/TARGET/ and fails the run.
# Usage: scripts/fuzz.sh [SECONDS]
#        scripts/fuzz.sh --coverage    the source-based coverage of a run of every kept corpus: the
#                                      targets built by clang-14 with coverage (build/fuzz-coverage),
#                                      each run over its corpus, and the lines, functions and regions
#                                      of its layer's sources that the corpus reaches
# Environment: VINDLE_FUZZ_CORES sets how many cores to use (default: all of them). With fewer
# cores than the machine has, every worker is held to the first that many (taskset); with fewer
# cores than targets, each target still gets one worker and they share the cores.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ "${1:-}" = --coverage ]; then
    cores=${VINDLE_FUZZ_CORES:-$(nproc)}
    build=build/fuzz-coverage
    echo "== Build the corpus runners with source-based coverage" >&2
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_CXX_COMPILER=clang++-14 -DVINDLE_BUILD_APP=OFF -DVINDLE_HARDEN=OFF \
        "-DCMAKE_CXX_FLAGS=-fprofile-instr-generate -fcoverage-mapping" \
        -DCMAKE_EXE_LINKER_FLAGS=-fprofile-instr-generate >/dev/null
    while read -r name _ _ sources; do
        cmake --build "$build" -j "$cores" --target "${name}_corpus_test" >/dev/null
        runner=$build/tests/fuzz/${name}_corpus_test
        rm -f "$build/$name".prof*
        LLVM_PROFILE_FILE="$build/$name.profraw" "$runner" "fuzz/corpus/$name" >/dev/null
        llvm-profdata-14 merge -o "$build/$name.profdata" "$build/$name.profraw"
        mapfile -t files < <(tr ',' '\n' <<<"$sources" |
            while read -r source; do find "$source" -name '*.cpp' | sort; done)
        echo "== $name: ${files[*]}"
        llvm-cov-14 report "$runner" -instr-profile="$build/$name.profdata" "${files[@]}" |
            tail -1 | awk '{ printf "regions %s, functions %s, lines %s\n", $4, $7, $10 }'
        # The functions the corpus does not enter, for the reasons in docs/fuzzing.md.
        llvm-cov-14 report "$runner" -instr-profile="$build/$name.profdata" -show-functions \
            "${files[@]}" | awk '$1 !~ /^(Name|-|File|TOTAL)/ && NF > 8 && $4 == "0.00%" { print $1 }' |
            sed -E 's/^[^:]*[.]cpp://' | c++filt | sed 's/^/  not entered: /'
        # And each file's share of lines reached.
        llvm-cov-14 report "$runner" -instr-profile="$build/$name.profdata" "${files[@]}" |
            awk '$1 ~ /[.]cpp$/ { printf "  %s: lines %s\n", $1, $10 }' 
    done < <(grep -v '^#' fuzz/targets.txt | awk 'NF')
    exit 0
fi

seconds=${1:-600}
cores=${VINDLE_FUZZ_CORES:-$(nproc)}
for number in "$seconds" "$cores"; do
    if ! [[ "$number" =~ ^[1-9][0-9]*$ ]]; then
        echo "usage: scripts/fuzz.sh [SECONDS] (VINDLE_FUZZ_CORES=N): '$number' is no whole number" >&2
        exit 2
    fi
done

echo "== Build the fuzz targets" >&2
cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++-14 \
    -DVINDLE_BUILD_FUZZ=ON -DVINDLE_BUILD_APP=OFF -DBUILD_TESTING=OFF >/dev/null
cmake --build build/fuzz -j "$cores" --target vindle_fuzz >/dev/null

fuzz=build/fuzz/fuzz
work=build/fuzz/work
findings=build/fuzz/findings
mapfile -t targets < <(grep -v '^#' fuzz/targets.txt | awk 'NF { print $1 }')
declare -A dictionary max_len
while read -r name dict length _; do
    dictionary[$name]=$dict
    max_len[$name]=$length
done < <(grep -v '^#' fuzz/targets.txt | awk 'NF')

# One worker per core, the cores shared out among the targets in turn; each worker writes what it
# finds into a folder of its own.
rm -rf "$work"
declare -A workers
for ((k = 0; k < cores || k < ${#targets[@]}; ++k)); do
    name=${targets[k % ${#targets[@]}]}
    workers[$name]=$((${workers[$name]:-0} + 1))
done
echo "== Fuzz ${#targets[@]} targets for $seconds s on $cores cores" >&2
pin=()
if ((cores < $(nproc))) && command -v taskset >/dev/null; then
    pin=(taskset -c "0-$((cores - 1))")
fi
pids=()
for name in "${targets[@]}"; do
    mkdir -p "$findings/$name" "fuzz/corpus/$name"
    for ((w = 1; w <= ${workers[$name]}; ++w)); do
        folder=$work/$name-$w
        mkdir -p "$folder"
        "${pin[@]}" "$fuzz/${name}_fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
            -max_len="${max_len[$name]}" -dict="fuzz/dictionaries/${dictionary[$name]}.dict" \
            -use_value_profile=1 -print_final_stats=1 -artifact_prefix="$findings/$name/" \
            "$folder" "fuzz/corpus/$name" "$fuzz/seeds/$name" >"$folder.log" 2>&1 &
        pids+=($!)
    done
done
failed=0
for pid in "${pids[@]}"; do
    wait "$pid" || failed=1
done

echo "== Merge the new inputs into fuzz/corpus" >&2
printf '%-16s %8s %12s %8s %6s %7s %6s %9s\n' target workers executions exec/s cov ft kept findings
total=0
for name in "${targets[@]}"; do
    before=$(find "fuzz/corpus/$name" -type f | wc -l)
    "$fuzz/${name}_fuzzer" -merge=1 -max_len="${max_len[$name]}" -timeout=10 -rss_limit_mb=2048 \
        "fuzz/corpus/$name" "$fuzz/seeds/$name" "$work/$name"-[0-9]*/ >"$work/$name-merge.log" 2>&1 || failed=1
    after=$(find "fuzz/corpus/$name" -type f | wc -l)
    executions=0
    rate=0
    cov=0
    ft=0
    for log in "$work/$name"-[0-9]*.log; do
        runs=$(sed -nE 's/^stat::number_of_executed_units: *([0-9]+)/\1/p' "$log")
        per_second=$(sed -nE 's/^stat::average_exec_per_sec: *([0-9]+)/\1/p' "$log")
        executions=$((executions + ${runs:-0}))
        rate=$((rate + ${per_second:-0}))
        last=$(grep -E '^#[0-9]+' "$log" | tail -1)
        worker_cov=$(sed -nE 's/.* cov: ([0-9]+).*/\1/p' <<<"$last")
        worker_ft=$(sed -nE 's/.* ft: ([0-9]+).*/\1/p' <<<"$last")
        ((${worker_cov:-0} > cov)) && cov=$worker_cov
        ((${worker_ft:-0} > ft)) && ft=$worker_ft
    done
    found=$(find "$findings/$name" -type f | wc -l)
    ((found > 0)) && failed=1
    total=$((total + executions))
    printf '%-16s %8s %12s %8s %6s %7s %6s %9s\n' "$name" "${workers[$name]}" "$executions" \
        "$((rate / ${workers[$name]}))" "$cov" "$ft" "$after (+$((after - before)))" "$found"
done
echo "total executions: $total in $seconds s" >&2
if [ "$failed" -ne 0 ]; then
    echo "A target failed or found an input: see build/fuzz/findings/ and $work/*.log" >&2
    echo "Reproduce a finding with: $fuzz/TARGET_fuzzer <that file>" >&2
    exit 1
fi
