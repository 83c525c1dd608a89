#!/bin/bash
# SPDX-License-Identifier: MIT
# Runs the Windows vindle-check.exe and vindle-rom.exe under wine and the Linux programs on the
# same builder images, command by command, and compares what they print (standard output and
# standard error), their exit statuses and the files they write, byte for byte. The commands: the
# text and --json lines, -r over folders (the builder's seeds among them), names with letters
# beyond ASCII (a key beside an encrypted image, the plain image an advice names, a report),
# vindle-rom split, merge and plain, and the refusals to write over one of the run's inputs (by its
# own name and through a second hard link), over a file without --force and into a folder that is
# not there. Prints "N passed, N failed" and exits non-zero on any difference.
#
#   compare_programs.sh LINUX_CHECK LINUX_ROM WINDOWS_CHECK WINDOWS_ROM MAKE_GOLDEN_IMAGES WORK
# The environment names wine in VINDLE_WINE, with WINEPREFIX and WINEDEBUG set for it.
set -u
linux_check=$(realpath "$1") linux_rom=$(realpath "$2")
windows_check=$(realpath "$3") windows_rom=$(realpath "$4")
make_images=$(realpath "$5") work=$(realpath -m "$6")
wine=${VINDLE_WINE:?VINDLE_WINE names wine}

rm -rf "$work" && mkdir -p "$work/runs" || exit 2
"$make_images" "$work/files" >/dev/null || exit 2
images=$work/files/images
cd "$images" || exit 2
export LC_ALL=C.UTF-8
# Names beyond ASCII: a folder and files named in Latin, Greek and Japanese letters.
mkdir -p "Ärger/Überall" && cp ok-512.rom "Ärger/Kickstart-Öl-ß.rom" &&
    cp ok-256.rom "Ärger/Überall/κικστάρτ-日本.rom" && cp bad-sum.rom "Ärger/Überall/Ünknown.rom" ||
    exit 2
# An encrypted image with its rom.key, and a doubled image whose advice names the plain image
# beside it, both in folders so named.
mkdir -p "Ärger/Schlüssel" && cp keyed/enc.rom keyed/rom.key "Ärger/Schlüssel/" &&
    cp forms/doubled.rom "Ärger/Überall/doppelt-ß.rom" || exit 2
ln forms/kick_hi.bin hi-link.bin || exit 2

passed=0 failed=0

# One command through both systems' program, then the two compared: output, errors, status and
# the bytes of every file named in writes (which are then removed). Inputs it must not change are
# named in keeps and compared as they are after each run.
run_one() {
    local side=$1 binary=$2
    shift 2
    local folder=$work/runs/$side
    rm -rf "$folder" && mkdir -p "$folder"
    # A file that the command replaces is put there anew before each side's run.
    if [ "${#before[@]}" -gt 0 ]; then "${before[@]}" || exit 2; fi
    # A run that hangs is ended after a minute (status 124) and counts as a difference.
    if [ "$side" = windows ]; then
        timeout 60 "$wine" "$binary" "$@" >"$folder/stdout" 2>"$folder/stderr" </dev/null
    else
        timeout 60 "$binary" "$@" >"$folder/stdout" 2>"$folder/stderr" </dev/null
    fi
    echo "$?" >"$folder/status"
    local file
    for file in "${writes[@]}" "${keeps[@]}"; do
        if [ -e "$file" ]; then
            sha1sum <"$file" >"$folder/file-$(printf %s "$file" | tr / _)"
        else
            echo missing >"$folder/file-$(printf %s "$file" | tr / _)"
        fi
    done
    for file in "${writes[@]}"; do rm -f -- "$file"; done
}

compare() {
    local program=$1
    shift
    local linux=$linux_check windows=$windows_check
    if [ "$program" = vindle-rom ]; then linux=$linux_rom windows=$windows_rom; fi
    run_one linux "$linux" "$@"
    run_one windows "$windows" "$@"
    if diff -r "$work/runs/linux" "$work/runs/windows" >"$work/runs/diff" 2>&1; then
        passed=$((passed + 1))
    else
        failed=$((failed + 1))
        printf 'differs on Windows: %s' "$program"
        printf ' %q' "$@"
        printf '\n'
        if diff -r --strip-trailing-cr "$work/runs/linux" "$work/runs/windows" >/dev/null 2>&1; then
            echo "  (only the line ends differ)"
        fi
        head -40 "$work/runs/diff" | sed 's/^/  /'
    fi
}

writes=() keeps=() before=()
plain=(ok-256.rom ok-512.rom ok-1m.rom a1200.rom texts.rom bad-sum.rom unknown-key.rom
       wrong-signature.rom too-few-modules.rom short.bin empty.bin)
compare vindle-check "${plain[@]}"
compare vindle-check --json "${plain[@]}"
compare vindle-check --hashes --structure "${plain[@]}"
compare vindle-check --report ok-512.rom texts.rom
compare vindle-check -r forms keyed keyless
compare vindle-check -r --json forms keyed
compare vindle-check missing.rom ok-512.rom
compare vindle-check "Ärger/Kickstart-Öl-ß.rom" "Ärger/Überall/κικστάρτ-日本.rom"
compare vindle-check --json "Ärger/Überall/κικστάρτ-日本.rom"
compare vindle-check -r Ärger
compare vindle-check -r --json --no-hashes Ärger
# The builder's whole folder of seeds: every row of the catalogue, text and JSON, with hashes,
# structure and reports.
compare vindle-check -r ../seeds
compare vindle-check -r --json ../seeds
compare vindle-check -r --hashes --structure ../seeds
compare vindle-check -r --json --structure ../seeds
compare vindle-check -r --report ../seeds

writes=(kick_hi.bin kick_lo.bin out.rom "Ärger/Ausgabe-é.rom" "Ärger/Hälfte_hi.bin"
        "Ärger/Hälfte_lo.bin" "Ärger/Überall/doppelt-ß-plain.rom" "Ärger/Bericht-ü.txt")
compare vindle-rom split ok-512.rom -o kick
compare vindle-rom split ok-1m.rom -o kick
compare vindle-rom split "Ärger/Kickstart-Öl-ß.rom" -o "Ärger/Hälfte"
compare vindle-rom plain "Ärger/Überall/doppelt-ß.rom" -o "Ärger/Überall/doppelt-ß-plain.rom"
compare vindle-rom merge forms/kick_hi.bin forms/kick_lo.bin -o out.rom
compare vindle-rom merge forms/kick_lo.bin forms/kick_hi.bin -o out.rom
compare vindle-rom plain "Ärger/Kickstart-Öl-ß.rom" -o "Ärger/Ausgabe-é.rom"
compare vindle-check --normalise -o out.rom forms/swapped.bin
# The command the advice on the doubled image names, and a report (its own CR LF) beside it.
compare vindle-check --normalise -o "Ärger/Überall/doppelt-ß-plain.rom" "Ärger/Überall/doppelt-ß.rom"
compare vindle-check --report -o "Ärger/Bericht-ü.txt" "Ärger/Kickstart-Öl-ß.rom"

# A run never writes over one of its inputs, whatever name leads to it.
writes=() keeps=(forms/kick_hi.bin forms/kick_lo.bin ok-512.rom ok-256.rom forms/swapped.bin)
compare vindle-rom merge forms/kick_hi.bin forms/kick_lo.bin -o forms/kick_hi.bin
compare vindle-rom merge forms/kick_hi.bin forms/kick_lo.bin -o hi-link.bin --force
compare vindle-rom plain ok-512.rom -o ok-512.rom --force
compare vindle-check --normalise -o ok-512.rom ok-512.rom --force
# Nor over a file that is there without --force, nor into a folder that is not.
compare vindle-check --normalise -o ok-512.rom forms/swapped.bin
compare vindle-rom plain ok-512.rom -o ok-256.rom
compare vindle-rom plain ok-512.rom -o "Ärger/Nirgends/plain.rom"
# With --force, a file that is no input is replaced.
writes=(spare.rom) keeps=() before=(cp ok-256.rom spare.rom)
compare vindle-rom plain ok-512.rom -o spare.rom --force
compare vindle-check --normalise -o spare.rom forms/swapped.bin --force

echo "Windows programs under wine against Linux: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
