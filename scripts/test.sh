#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds Vindle with every test and runs them all, then the other platforms (everything but the
# window cross-built for arm64, its suites and programs run under qemu-user; Windows, see below),
# then builds the Debian package, checks what it installs and that two more builds in other folders
# give the same package, then runs the same suite built with AddressSanitizer and
# UndefinedBehaviorSanitizer, then the pool of threads under ThreadSanitizer, then every fuzz
# target for its share of a fixed time. Any failure, package fault, sanitizer report or fuzz
# finding fails the script. Run from anywhere: scripts/test.sh (scripts/fuzz.sh fuzzes for longer
# and grows the kept corpus).
# Environment: VINDLE_FUZZ_SECONDS sets how long the fuzz targets run in all (default 60; 0 builds
# them only); VINDLE_PLATFORMS names the other platforms built and tested after this machine's own
# (arm64: cross-built and run under qemu-user; windows: cross-built with mingw-w64 and run under
# wine; both by default).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh
platforms=${VINDLE_PLATFORMS-arm64 windows}
jobs=$(nproc)
fuzz_seconds=${VINDLE_FUZZ_SECONDS:-60}
if ! [[ "$fuzz_seconds" =~ ^[0-9]+$ ]]; then
    echo "VINDLE_FUZZ_SECONDS must be a whole number of seconds, not '$fuzz_seconds'" >&2
    exit 2
fi
started=$SECONDS

echo "== Build and test" >&2
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build/test -j "$jobs"
QT_QPA_PLATFORM=offscreen ctest --test-dir build/test --output-on-failure -j "$jobs"

# Windows: the core, its suites, vindle-check.exe and vindle-rom.exe cross-built with mingw-w64 and
# run under wine; both programs compared with the Linux ones built above on the builder's images.
# The tests not built for Windows (the window's, those that start the programs, those of archives
# and DAT files) are counted as not run: the names of the Linux suite that the Windows one lacks.
windows_step() {
    local step_started=$SECONDS
    echo "== Windows: build with mingw-w64 and test under wine" >&2
    if ! scripts/deps.sh windows >&2; then
        echo "== Windows: skipped: mingw-w64 and wine cannot be installed here" >&2
        return 0
    fi
    export WINEPREFIX=$PWD/build/windows/wineprefix WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml=
    export VINDLE_WINE=/usr/lib/wine/wine64
    local wineserver=${VINDLE_WINE%64}server64
    [ -x "$wineserver" ] || wineserver=wineserver
    # One wine server for the whole step, kept running and ended with the step, passed or not. The
    # prefix is made and booted here, before the build (whose test discovery runs the suites under
    # wine), so that wine's own services start now and hold no pipe of ours: started by a test's
    # process, they held that test's output open until the server went away, and the first tests
    # to start took as long as all the suites (past the time limit while many wine processes
    # started at once).
    local started=$SECONDS
    mkdir -p "$WINEPREFIX"
    "$wineserver" -k >/dev/null 2>&1 || true
    "$wineserver" -p </dev/null >/dev/null 2>&1
    trap "\"$wineserver\" -k >/dev/null 2>&1 || true" EXIT
    DISPLAY= "$VINDLE_WINE" wineboot --init </dev/null >/dev/null 2>&1
    echo "Windows: wine's first start (the prefix): $((SECONDS - started)) s" >&2
    started=$SECONDS
    cmake -S . -B build/windows -G Ninja --toolchain cmake/x86_64-w64-mingw32.cmake \
        --no-warn-unused-cli -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVINDLE_BUILD_APP=OFF >/dev/null
    cmake --build build/windows -j "$jobs"
    echo "Windows: build: $((SECONDS - started)) s" >&2
    started=$SECONDS
    local ctest_status=0 second_run=""
    # A test that does not end within two minutes under wine fails. Now and then wine cannot
    # start a process at all (the test's own, in a hundredth of a second with no output): a test
    # that fails is run once more, alone, and the step names each one that passed only then; a
    # test that fails twice fails the step.
    ctest --test-dir build/windows --output-on-failure -j "$jobs" --timeout 120 \
        >build/windows/ctest.log 2>&1 ||
        ctest_status=$?
    grep -E 'tests passed|tests failed|\*\*\*|FAILED' build/windows/ctest.log >&2 || true
    if [ "$ctest_status" -ne 0 ]; then
        second_run=$(sed -nE 's/^\s+[0-9]+ - ([^ ]+).*\((Failed|Timeout|Not Run|SEGFAULT|Exception.*|Subprocess aborted)\)$/\1/p' \
            build/windows/ctest.log)
        ctest_status=0
        ctest --test-dir build/windows --output-on-failure --rerun-failed --timeout 120 \
            >build/windows/ctest-again.log 2>&1 ||
            ctest_status=$?
        grep -E 'tests passed|tests failed|\*\*\*|FAILED' build/windows/ctest-again.log >&2 || true
        [ "$ctest_status" -eq 0 ] || { tail -60 build/windows/ctest-again.log >&2; return 1; }
        [ -n "$second_run" ] || { tail -60 build/windows/ctest.log >&2; return 1; }
        sed 's/^/Windows: passed on its second run under wine: /' <<<"$second_run" >&2
    fi
    echo "Windows: suites under wine: $((SECONDS - started)) s" >&2
    started=$SECONDS
    tests/windows/compare_programs.sh build/test/cli/vindle-check build/test/cli/rom/vindle-rom \
        build/windows/cli/vindle-check.exe build/windows/cli/rom/vindle-rom.exe \
        build/test/tests/golden/make_golden_images build/windows/compare >&2
    echo "Windows: programs under wine: $((SECONDS - started)) s" >&2
    rm -f build/windows/vindle-*.zip
    (cd build/windows && cpack -G ZIP >/dev/null)
    unzip -l build/windows/vindle-*-windows-x86_64.zip | grep -q 'vindle-check.exe' ||
        { echo "Windows: the zip holds no vindle-check.exe" >&2; return 1; }
    local linux_names windows_names run skipped not_run
    test_names() { ctest --test-dir "$1" -N | sed -nE 's/^ *Test +#[0-9]+: ([^ ]+).*/\1/p' | sort; }
    linux_names=$(test_names build/test)
    windows_names=$(test_names build/windows)
    run=$(grep -c . <<<"$windows_names")
    # A test that skips itself (its reason in the log) ran no check: it is not counted as passed.
    skipped=$(grep -c '(Skipped)$' build/windows/ctest.log || true)
    not_run=$(comm -23 <(echo "$linux_names") <(echo "$windows_names") | grep -c . || true)
    echo "Windows: $((run - skipped)) tests run under wine, all passed; $skipped not run" \
         "(skipped, below); $not_run of the Linux suite's not built for Windows; the programs" \
         "compared as above; $((SECONDS - step_started)) s in all" >&2
    sed -nE 's/^\s+[0-9]+ - (.*) \(Skipped\)$/Windows: not run: \1/p' build/windows/ctest.log >&2
    "$wineserver" -k >/dev/null 2>&1 || true
    trap - EXIT
}

# arm64 boards: everything but the window (Qt is not cross-built) cross-built with the toolchain
# file, and every suite run under qemu-user; the programs the tests start run under it too
# (tests/CMakeLists.txt). A test that cannot run under the emulator skips itself with its reason
# and is counted as not run, never as passed.
arm64_step() {
    local step_started=$SECONDS
    if [ "$(dpkg --print-architecture)" = arm64 ]; then
        echo "== arm64: skipped: this machine is arm64, so the first build is the arm64 build" >&2
        return 0
    fi
    echo "== arm64: cross-build and test under qemu-user" >&2
    if ! scripts/deps.sh arm64 >&2; then
        echo "== arm64: skipped: the cross compiler and qemu-user cannot be installed here" >&2
        return 0
    fi
    cmake -S . -B build/arm64 -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo --no-warn-unused-cli \
        -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake -DVINDLE_BUILD_APP=OFF >/dev/null
    local started=$SECONDS
    cmake --build build/arm64 -j "$jobs"
    echo "arm64: build: $((SECONDS - started)) s" >&2
    started=$SECONDS
    local arm64_log=build/arm64/ctest.log arm64_total arm64_skipped native_total
    ctest --test-dir build/arm64 --output-on-failure -j "$jobs" --timeout 600 2>&1 |
        tee "$arm64_log" || { echo "arm64: tests fail under qemu-user" >&2; return 1; }
    echo "arm64: suites under qemu-user: $((SECONDS - started)) s" >&2
    arm64_total=$(sed -nE 's/.* tests failed out of ([0-9]+)$/\1/p' "$arm64_log")
    arm64_skipped=$(grep -c '(Skipped)$' "$arm64_log" || true)
    native_total=$(ctest --test-dir build/test -N | sed -nE 's/^Total Tests: ([0-9]+)$/\1/p')

    # The programs under qemu on the test builder's images, made there by the arm64 builder: the
    # same images, the same lines and status as on this machine, and a split and merge.
    local smoke=$PWD/build/arm64/smoke
    rm -rf "$smoke" && mkdir -p "$smoke"
    qemu-aarch64-static build/arm64/tests/golden/make_golden_images "$smoke/arm64" >/dev/null
    build/test/tests/golden/make_golden_images "$smoke/native" >/dev/null
    diff -r "$smoke/arm64" "$smoke/native" >&2 ||
        { echo "arm64: the test builder's images differ from this machine's" >&2; return 1; }
    check_folder() {  # check_folder OUTPUT PROGRAM...: vindle-check -r --json over the images
        local output=$1 status=0
        shift
        (cd "$smoke/native/images" && "$@" -r --json .) >"$output" 2>"$output.err" || status=$?
        { echo "--- stderr" && cat "$output.err" && echo "--- exit $status"; } >>"$output"
    }
    check_folder "$smoke/native.out" "$PWD/build/test/cli/vindle-check"
    check_folder "$smoke/arm64.out" qemu-aarch64-static "$PWD/build/arm64/cli/vindle-check"
    cmp "$smoke/arm64.out" "$smoke/native.out" >&2 ||
        { echo "arm64: vindle-check -r --json prints otherwise under qemu-user" >&2; return 1; }
    local rom=(qemu-aarch64-static build/arm64/cli/rom/vindle-rom)
    { "${rom[@]}" split "$smoke/arm64/images/ok-512.rom" -o "$smoke/half" &&
        "${rom[@]}" merge "$smoke/half_hi.bin" "$smoke/half_lo.bin" -o "$smoke/merged.rom" &&
        cmp "$smoke/arm64/images/ok-512.rom" "$smoke/merged.rom"; } >/dev/null ||
        { echo "arm64: vindle-rom split and merge fail under qemu-user" >&2; return 1; }
    echo "arm64: $((arm64_total - arm64_skipped)) tests run under qemu-user, all passed;" \
        "$arm64_skipped not run (skipped: those that cannot run under the emulator, and those" \
        "that skip on this machine too); $((native_total - arm64_total)) of this machine's" \
        "tests need the window and are not built for arm64; vindle-check and vindle-rom print" \
        "on arm64 what they print here; $((SECONDS - step_started)) s in all" >&2
    sed -nE 's/^\s+[0-9]+ - (.*) \(Skipped\)$/arm64: not run: \1/p' "$arm64_log" >&2
}

for platform in $platforms; do
    case "$platform" in
        arm64) arm64_step ;;
        windows) windows_step ;;
        *) echo "VINDLE_PLATFORMS: no platform '$platform'" >&2; exit 2 ;;
    esac
done
for platform in arm64 windows; do
    case " $platforms " in
        *" $platform "*) ;;
        *) echo "== $platform: skipped: not in VINDLE_PLATFORMS" >&2 ;;
    esac
done

# The package as a release build makes it, unpacked into a staging folder and checked file by
# file, and lintian's verdict on it: no error and no warning.
echo "== Build the Debian package and check what it installs" >&2
version=$(sed -nE 's/^project\(Vindle VERSION ([0-9.]+).*/\1/p' CMakeLists.txt)
release_date=$(sed -nE 's/^set\(VINDLE_RELEASE_DATE "([0-9-]+)"\)/\1/p' CMakeLists.txt)
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build build/release -j "$jobs"
rm -f build/release/vindle_*.deb
(cd build/release && cpack -G DEB >/dev/null)
deb=build/release/vindle_${version}_$(dpkg --print-architecture).deb
if [ ! -f "$deb" ]; then
    echo "cpack made no $deb: $(ls build/release/*.deb 2>/dev/null)" >&2
    exit 1
fi
rm -rf build/release/staging
dpkg-deb -x "$deb" build/release/staging
tests/package/check_staging.sh build/release/staging . "$version" "$release_date"
if command -v lintian >/dev/null; then
    lintian_status=0
    lintian_output=$(lintian --fail-on error,warning --info "$deb" 2>&1) || lintian_status=$?
    grep -v 'running with root privileges' <<<"$lintian_output" >&2 || true
    if [ "$lintian_status" -ne 0 ]; then
        echo "lintian finds errors or warnings in $deb" >&2
        exit 1
    fi
fi
# Reproducible: built twice more as a distribution builds it, in two other folders, the packages'
# contents are the same.
tests/package/reproducible.sh . "$jobs" >&2

# The whole suite again, the window and vindle-check included, with every report fatal.
echo "== Build and test with AddressSanitizer and UndefinedBehaviorSanitizer" >&2
cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVINDLE_SANITIZE=ON >/dev/null
cmake --build build/asan -j "$jobs"
ASAN_OPTIONS=abort_on_error=1:detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1 \
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
QT_QPA_PLATFORM=offscreen ctest --test-dir build/asan --output-on-failure -j "$jobs"

# vindle-check's pool of threads and a parallel run against a serial one, with every data race
# reported and fatal.
echo "== Build and test the pool of threads with ThreadSanitizer" >&2
cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVINDLE_BUILD_APP=OFF \
    -DVINDLE_HARDEN=OFF -DCMAKE_CXX_FLAGS=-fsanitize=thread -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread \
    >/dev/null
cmake --build build/tsan -j "$jobs" --target vindle_cli_tests vindle-check vindle_check_tests
TSAN_OPTIONS=halt_on_error=1 ctest --test-dir build/tsan --output-on-failure -j "$jobs" \
    -R 'OrderedPool|Parallel'

echo "== Build the fuzz targets (clang-14, libFuzzer)" >&2
cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++-14 \
    -DVINDLE_BUILD_FUZZ=ON -DVINDLE_BUILD_APP=OFF -DBUILD_TESTING=OFF >/dev/null
cmake --build build/fuzz -j "$jobs" --target vindle_fuzz

if [ "$fuzz_seconds" -gt 0 ]; then
    mapfile -t fuzz_targets < <(grep -v '^#' fuzz/targets.txt | awk 'NF')
    share=$((fuzz_seconds / ${#fuzz_targets[@]}))
    ((share > 0)) || share=1
    echo "== Fuzz ${#fuzz_targets[@]} targets for $share s each" >&2
    fuzz=build/fuzz/fuzz
    # Each target starts from its kept corpus and its seeds; new inputs go to build/fuzz/work/
    # (scripts/fuzz.sh merges such inputs into the kept corpus). A crash, a sanitizer report, a
    # broken invariant, a leak, an input slower than 10 s or 2 GB of memory is a finding: the
    # fuzzer stops, leaves the input in build/fuzz/findings/ and exits non-zero.
    for line in "${fuzz_targets[@]}"; do
        read -r name dict length _ <<<"$line"
        mkdir -p "build/fuzz/work/$name-test" "build/fuzz/findings/$name"
        if ! "$fuzz/${name}_fuzzer" -max_total_time="$share" -timeout=10 -rss_limit_mb=2048 \
            -max_len="$length" -dict="fuzz/dictionaries/$dict.dict" -use_value_profile=1 \
            -print_final_stats=1 -artifact_prefix="build/fuzz/findings/$name/" \
            "build/fuzz/work/$name-test" "fuzz/corpus/$name" "$fuzz/seeds/$name" \
            >"build/fuzz/work/$name-test.log" 2>&1; then
            tail -40 "build/fuzz/work/$name-test.log" >&2
            echo "The fuzzer found a failing input: $(ls -t build/fuzz/findings/"$name"/* 2>/dev/null | head -1)" >&2
            echo "Reproduce it with: $fuzz/${name}_fuzzer <that file>" >&2
            exit 1
        fi
        echo "$name: $(sed -nE 's/^stat::number_of_executed_units: *//p' "build/fuzz/work/$name-test.log") executions" >&2
    done
fi

echo "== All tests passed in $((SECONDS - started)) s" >&2
