#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Checks what an installation of Vindle puts on the system, staged under ROOT (the package
# unpacked, or `cmake --install --prefix ROOT/usr`): the programs with their manual pages, the
# completions, the tables of known dumps, the desktop entry, the icons, the metainfo and the
# licence, and nothing else. The desktop entry, the metainfo and the manual pages are validated
# with the tools that are installed.
# Usage: check_staging.sh ROOT SOURCE_DIR VERSION RELEASE_DATE
set -euo pipefail

root=$(cd "$1" && pwd)
source_dir=$(cd "$2" && pwd)
version=$3
release_date=$4
id=org.vindle.Vindle
share=usr/share

failed=0
fail() {
    echo "staging: $*" >&2
    failed=1
}
expected=()
need() {  # need FILE: FILE must be installed as a regular file
    expected+=("$1")
    [ -f "$root/$1" ] || fail "$1 is not installed"
}

# Programs, each with its manual page; completions are optional for any but vindle-check.
for program in vindle vindle-check vindle-rom; do
    [ -x "$root/usr/bin/$program" ] || fail "usr/bin/$program is not installed as a program"
done
for binary in "$root"/usr/bin/*; do
    program=$(basename "$binary")
    expected+=("usr/bin/$program")
    need "$share/man/man1/$program.1.gz"
    for completion in "$share/bash-completion/completions/$program" \
        "$share/zsh/vendor-completions/_$program" \
        "$share/fish/vendor_completions.d/$program.fish"; do
        if [ "$program" = vindle-check ]; then
            need "$completion"
        elif [ -e "$root/$completion" ]; then
            expected+=("$completion")
        fi
    done
done
if [ -x "$root/usr/bin/vindle-check" ]; then
    got=$("$root/usr/bin/vindle-check" --version)
    [ "$got" = "vindle-check $version" ] || fail "vindle-check --version says '$got'"
fi

for page in "$root/$share"/man/man*/*.gz; do
    [ -f "$page" ] || continue
    if ! gzip -t "$page"; then
        fail "${page#"$root/"} is not a gzip file"
    elif command -v man >/dev/null; then
        warnings=$(man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null)
        [ -z "$warnings" ] || fail "man warns about ${page#"$root/"}: $warnings"
    fi
    if grep -q '@[A-Z_]*@' <<<"$(zcat "$page")"; then
        fail "${page#"$root/"} has a placeholder left: $(zcat "$page" | grep -m1 '@[A-Z_]*@')"
    fi
done

# The tables of known dumps the programs carry, as they are in the source tree.
for table in known-dumps.tsv stored-checksums.tsv; do
    need "$share/vindle/$table"
    if [ -f "$root/$share/vindle/$table" ] &&
        ! cmp -s "$root/$share/vindle/$table" "$source_dir/data/$table"; then
        fail "$share/vindle/$table is not data/$table"
    fi
done

# Desktop integration under the one application id.
desktop=$share/applications/$id.desktop
need "$desktop"
if [ -f "$root/$desktop" ]; then
    grep -qx "Icon=$id" "$root/$desktop" || fail "$desktop does not name the icon $id"
    exec_program=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$root/$desktop")
    [ -x "$root/usr/bin/$exec_program" ] || fail "$desktop starts '$exec_program', not installed"
    # The window opens no file it is given on its command line, so the entry names no type and
    # takes no file: a file manager offering "Open with Vindle" for a ROM would open an empty
    # window. File managers still know the type from the installed mime package.
    if grep -q '^MimeType=' "$root/$desktop"; then
        fail "$desktop offers the window for a type it cannot open"
    fi
    if grep -qE '^Exec=.* %[fFuU]( |$)' "$root/$desktop"; then
        fail "$desktop's Exec line takes a file the window ignores"
    fi
    if command -v desktop-file-validate >/dev/null; then
        desktop-file-validate "$root/$desktop" || fail "desktop-file-validate rejects $desktop"
    fi
fi

# The Kickstart ROM type: the database update-mime-database builds from it knows the type, its
# header signatures as magic and *.rom as a glob of low weight.
mime=$share/mime/packages/$id.xml
need "$mime"
if [ -f "$root/$mime" ] && command -v update-mime-database >/dev/null; then
    database=$(mktemp -d)
    mkdir -p "$database/packages"
    cp "$root/$mime" "$database/packages/"
    if ! update-mime-database "$database" >&2; then
        fail "update-mime-database rejects $mime"
    else
        type=application/x-amiga-kickstart-rom
        [ -f "$database/application/x-amiga-kickstart-rom.xml" ] || fail "$mime defines no $type"
        grep -qx "10:$type:\*.rom" "$database/globs2" || fail "$mime has no *.rom glob of weight 10"
        for signature in '\x11\x11\x4e\xf9' '\x11\x14\x4e\xf9' '\x11\x09\x4e\xf9'; do
            # The magic file is binary: the signature as its bytes, after the type's section.
            grep -qaF "$(printf "$signature")" "$database/magic" ||
                fail "$mime has no magic for the signature $signature"
        done
    fi
    rm -rf "$database"
fi

metainfo=$share/metainfo/$id.metainfo.xml
need "$metainfo"
if [ -f "$root/$metainfo" ]; then
    grep -q "<id>$id</id>" "$root/$metainfo" || fail "$metainfo has another id"
    grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$root/$metainfo" ||
        fail "$metainfo does not launch $id.desktop"
    grep -q "<release version=\"$version\" date=\"$release_date\"" "$root/$metainfo" ||
        fail "$metainfo has no release $version of $release_date"
    if command -v appstreamcli >/dev/null; then
        appstreamcli validate --no-net --explain "$root/$metainfo" >&2 ||
            fail "appstreamcli rejects $metainfo"
    fi
fi

# Icons: the drawn set when the source tree has it, else the window's 32 x 32 icon.
png_size() {  # width x height from a PNG's header
    local bytes
    read -r -a bytes < <(od -An -tu1 -j16 -N8 "$1")
    echo "$(((bytes[0] << 24) | (bytes[1] << 16) | (bytes[2] << 8) | bytes[3]))x$(((bytes[4] << 24) | (bytes[5] << 16) | (bytes[6] << 8) | bytes[7]))"
}
sizes=(32)
if compgen -G "$source_dir/resources/icons/png/$id-*.png" >/dev/null; then
    sizes=(16 24 32 48 64 128 256)
fi
for size in "${sizes[@]}"; do
    icon=$share/icons/hicolor/${size}x$size/apps/$id.png
    need "$icon"
    if [ -f "$root/$icon" ]; then
        got=$(png_size "$root/$icon")
        [ "$got" = "${size}x$size" ] || fail "$icon is $got pixels"
    fi
done
if [ -f "$source_dir/resources/icons/$id.svg" ]; then
    need "$share/icons/hicolor/scalable/apps/$id.svg"
fi

# The licence, as Debian's machine-readable copyright file, and the changelog.
copyright=$share/doc/vindle/copyright
need "$copyright"
need "$share/doc/vindle/changelog.gz"
if [ -f "$root/$copyright" ]; then
    holder=$(sed -n 's/^Copyright (c) //p' "$source_dir/LICENSE")
    grep -qx "Copyright: $holder" "$root/$copyright" || fail "$copyright does not name '$holder'"
    grep -qx "License: Expat" "$root/$copyright" || fail "$copyright does not give the licence"
    # Every line of the licence's text, indented by one blank.
    while IFS= read -r line; do
        [ -z "$line" ] && continue
        grep -qxF -- " $line" "$root/$copyright" || fail "$copyright lacks the licence line '$line'"
    done < <(sed -n '/^Permission/,$p' "$source_dir/LICENSE")
fi

# Nothing else.
while IFS= read -r file; do
    file=${file#./}
    if ! grep -qxF -- "$file" <<<"$(printf '%s\n' "${expected[@]}")"; then
        fail "$file is installed but not expected"
    fi
done < <(cd "$root" && find . -type f -o -type l | sort)

if [ "$failed" -eq 0 ]; then
    echo "staging: $(cd "$root" && find . -type f | wc -l) files as expected under $root"
fi
exit "$failed"
