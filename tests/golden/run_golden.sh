#!/bin/bash
# SPDX-License-Identifier: MIT
# The golden-output test: runs vindle-check and vindle-rom over the builder's images and the
# images of the fuzz seeds (make_golden_images writes them) and compares what they print, their
# exit statuses and the files they write with the committed outputs in tests/golden/, byte for
# byte. With --update it writes the outputs there instead, for a change that is meant.
#
#   run_golden.sh VINDLE_CHECK VINDLE_ROM MAKE_GOLDEN_IMAGES WORK_FOLDER [--update]
set -u
check=$(realpath "$1") rom=$(realpath "$2") make_images=$(realpath "$3") work=$(realpath -m "$4")
update=${5:-}
golden=$(cd "$(dirname "$0")" && pwd)

rm -rf "$work" && mkdir -p "$work/out" || exit 2
"$make_images" "$work/files" || exit 2
export LC_ALL=C

# One command: the command as given, its standard output (or, while digest is set, its length and
# SHA-1), its standard error and its exit status, then the SHA-1 of every file it wrote (named after the command), which are then removed.
run() {
    local name=$1 program=$2
    shift 2
    local out=$work/stdout err=$work/stderr status binary=$check
    [ "$program" = vindle-rom ] && binary=$rom
    "$binary" "$@" >"$out" 2>"$err" </dev/null
    status=$?
    {
        printf '$ %s' "$program"
        printf ' %q' "$@"
        printf '\n'
        if [ -n "$digest" ]; then
            # Kept whole in the work folder, for a look when the digest differs.
            cp "$out" "$work/out/$name.$((++digests))"
            printf -- '--- stdout of %d lines, SHA-1 %s (%s.%d)\n' "$(wc -l <"$out")" \
                "$(sha1sum <"$out" | cut -c1-40)" "$name" "$digests"
        else
            cat "$out"
        fi
        printf -- '--- stderr\n'
        cat "$err"
        printf -- '--- exit %d\n' "$status"
        for written in "${writes[@]}"; do
            if [ -e "$written" ]; then
                printf -- '--- wrote %q %s\n' "$written" "$(sha1sum <"$written" | cut -c1-40)"
                rm -f -- "$written"
            fi
        done
        printf '\n'
    } >>"$work/out/$name"
}
writes=()
digest=
digests=0

cd "$work/files/images" || exit 2
c=vindle-check.txt
images=(ok-256.rom ok-512.rom ok-1m.rom a1200.rom texts.rom bad-sum.rom unknown-key.rom
        wrong-signature.rom too-few-modules.rom short.bin empty.bin)
run $c vindle-check "${images[@]}"
run $c vindle-check --hashes "${images[@]}"
run $c vindle-check --json "${images[@]}"
run $c vindle-check --json --no-hashes ok-256.rom texts.rom unknown-key.rom short.bin
run $c vindle-check --report "${images[@]}"
run $c vindle-check --structure "${images[@]}"
run $c vindle-check --json --structure --no-hashes ok-256.rom unknown-key.rom short.bin empty.bin
run $c vindle-check -q "${images[@]}"
run $c vindle-check -r .
run $c vindle-check forms
run $c vindle-check -r --hashes forms keyed keyless names
run $c vindle-check -r --json forms keyed keyless names
run $c vindle-check -r --accept-forms forms keyed
run $c vindle-check --rom-key keyed/other.key keyed/enc.rom
run $c vindle-check --rom-key keyed/missing.key keyed/enc.rom
run $c vindle-check --merge forms/kick_hi.bin forms/kick_lo.bin
run $c vindle-check --merge forms/kick_lo.bin forms/kick_hi.bin --hashes
run $c vindle-check --merge forms/kick_hi.bin forms/other_lo.bin
run $c vindle-check --merge forms/kick_hi.bin ok-512.rom
writes=(plain.rom)
run $c vindle-check --merge forms/kick_hi.bin forms/kick_lo.bin --normalise -o plain.rom
run $c vindle-check --normalise -o plain.rom forms/swapped.bin
run $c vindle-check --normalise -o plain.rom --hashes forms/exchanged.rom
run $c vindle-check --normalise -o plain.rom forms/switcher.bin
run $c vindle-check --normalise -o plain.rom --slot 2 forms/switcher.bin
run $c vindle-check --normalise -o plain.rom keyed/enc.rom
run $c vindle-check --normalise -o plain.rom keyless/enc.rom
run $c vindle-check --normalise -o plain.rom forms/kick_hi.bin
run $c vindle-check --normalise -o plain.rom ok-512.rom
run $c vindle-check --normalise -o plain.rom unknown-key.rom
run $c vindle-check --normalise -o plain.rom wrong-signature.rom
run $c vindle-check --normalise -o ok-256.rom ok-512.rom
run $c vindle-check --normalise -o ok-512.rom ok-512.rom --force
writes=(module.bin report.txt)
run $c vindle-check --extract 1 -o module.bin ok-512.rom
run $c vindle-check --extract 99 -o module.bin ok-512.rom
run $c vindle-check --extract module02.library -o module.bin ok-512.rom
run $c vindle-check --report -o report.txt texts.rom
run $c vindle-check --report -o report.txt unknown-key.rom
writes=()
run $c vindle-check names/new$'\n'line.rom --json
run $c vindle-check missing.rom names
run $c vindle-check names ok-512.rom
run $c vindle-check --json missing.rom

c=vindle-rom.txt
writes=(out.rom e.bin kick_hi.bin kick_lo.bin $'out\e.rom')
run $c vindle-rom plain forms/swapped.bin -o out.rom
run $c vindle-rom plain forms/doubled.rom -o out.rom
run $c vindle-rom plain forms/exchanged.rom -o out.rom
run $c vindle-rom plain forms/switcher.bin -o out.rom
run $c vindle-rom plain forms/switcher.bin --slot 2 -o out.rom
run $c vindle-rom plain keyed/enc.rom -o out.rom
run $c vindle-rom plain keyless/enc.rom -o out.rom
run $c vindle-rom plain keyed/enc.rom --rom-key keyed/other.key -o out.rom
run $c vindle-rom plain forms/kick_hi.bin -o out.rom
run $c vindle-rom plain unknown-key.rom -o out.rom
run $c vindle-rom plain wrong-signature.rom -o out.rom
run $c vindle-rom plain ok-512.rom -o out.rom
run $c vindle-rom plain ok-512.rom -o ok-256.rom
run $c vindle-rom eprom ok-512.rom a1200.rom -o e.bin --chip 27C160
run $c vindle-rom eprom ok-256.rom -o e.bin --chip 27C400 --swap
run $c vindle-rom eprom ok-512.rom -o e.bin --chip 27C999
run $c vindle-rom eprom forms/swapped.bin -o e.bin --chip 27C800
run $c vindle-rom split ok-512.rom -o kick
run $c vindle-rom split ok-1m.rom -o kick
run $c vindle-rom merge forms/kick_hi.bin forms/kick_lo.bin -o out.rom
run $c vindle-rom merge forms/kick_lo.bin forms/kick_hi.bin -o out.rom
run $c vindle-rom merge forms/kick_hi.bin forms/other_lo.bin -o out.rom
run $c vindle-rom fix-checksum bad-sum.rom -o out.rom
run $c vindle-rom fix-checksum short.bin -o out.rom
run $c vindle-rom fix-checksum names/new$'\n'line.rom -o $'out\e.rom'
run $c vindle-rom split missing.rom -o kick
dd if=ok-1m.rom of=ext.rom bs=524288 count=1 status=none
dd if=ok-1m.rom of=main.rom bs=524288 skip=1 status=none
run $c vindle-rom combine ext.rom main.rom -o out.rom
run $c vindle-rom combine main.rom ext.rom -o out.rom
rm -f ext.rom main.rom

cd "$work/files/seeds" || exit 2
c=vindle-check-seeds.txt
writes=()
run $c vindle-check -r --hashes .
# The longer outputs of over two hundred images go in as digests.
digest=yes
run $c vindle-check -r --json .
run $c vindle-check -r --json --no-hashes --structure .
run $c vindle-check -r --structure .
run $c vindle-check -r --report .

status=0
for name in vindle-check.txt vindle-rom.txt vindle-check-seeds.txt; do
    if [ "$update" = --update ]; then
        cp "$work/out/$name" "$golden/$name"
    elif ! cmp -s "$golden/$name" "$work/out/$name"; then
        echo "golden: $name differs from what the programs print now:"
        diff -u "$golden/$name" "$work/out/$name" | head -60
        status=1
    fi
done
exit $status
