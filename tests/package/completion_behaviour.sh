#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs vindle-check's shell completions in the shells themselves: options are offered after a
# dash, files for -o, image files and folders for PATH, and nothing for the number of --jobs.
# vindle-rom's: its commands first, then each command's own options, the chips for --chip and the
# layouts for --layout.
# The zsh completion is only parsed (its completion system needs a terminal). A shell that is
# not installed is passed over; when none of them is, the test is skipped (exit 77).
# Usage: completion_behaviour.sh COMPLETIONS_DIR
set -euo pipefail

completions=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
mkdir roms
touch -- kick.rom "two words.rom" roms/a.rom -dash.rom

failed=0
ran=0
expect() {  # expect WHAT GOT WANTED...: every WANTED line is among GOT's lines
    local what=$1 got=$2 wanted
    shift 2
    for wanted in "$@"; do
        if ! grep -qxF -- "$wanted" <<<"$got"; then
            echo "$what: '$wanted' not offered; got:" >&2
            sed 's/^/  /' <<<"$got" >&2
            failed=1
        fi
    done
}
expect_nothing() {
    if [ -n "$2" ]; then
        echo "$1: expected nothing, got: $2" >&2
        failed=1
    fi
}

bash_complete() {  # bash_complete WORD...: the last word is the one being completed
    bash --norc --noprofile -c '
        source "$1/bash/vindle-check"
        shift
        COMP_WORDS=(vindle-check "$@")
        COMP_CWORD=$#
        COMP_LINE="vindle-check $*"
        COMP_POINT=${#COMP_LINE}
        _vindle_check
        printf "%s\n" "${COMPREPLY[@]}"' completion "$completions" "$@"
}

if command -v bash >/dev/null; then
    ran=1
    expect "bash, options" "$(bash_complete --)" --help --version --recursive --report --json \
        --extract --output --force --quiet --jobs
    expect "bash, short options" "$(bash_complete -)" -h -r -o -q -j
    expect "bash, PATH" "$(bash_complete '')" kick.rom 'two words.rom' roms
    expect "bash, PATH in a folder" "$(bash_complete -r roms/)" roms/a.rom
    expect "bash, -o FILE" "$(bash_complete --report -o k)" kick.rom
    expect "bash, --output=FILE" "$(bash_complete --report --output = k)" kick.rom
    expect "bash, a PATH after --" "$(bash_complete -- -)" -dash.rom
    expect "bash, --rom-key FILE" "$(bash_complete --rom-key k)" kick.rom
    expect_nothing "bash, --jobs N" "$(bash_complete --jobs '')"
    expect_nothing "bash, --slot N" "$(bash_complete --normalise --slot '')"
    expect_nothing "bash, --extract MODULE" "$(bash_complete --extract '')"

    rom_complete() {  # rom_complete WORD...: the same for vindle-rom
        bash --norc --noprofile -c '
            source "$1/bash/vindle-rom"
            shift
            COMP_WORDS=(vindle-rom "$@")
            COMP_CWORD=$#
            COMP_LINE="vindle-rom $*"
            COMP_POINT=${#COMP_LINE}
            _vindle_rom
            printf "%s\n" "${COMPREPLY[@]}"' completion "$completions" "$@"
    }
    expect "bash, vindle-rom commands" "$(rom_complete '')" plain eprom split merge combine \
        fix-checksum
    expect "bash, vindle-rom options" "$(rom_complete --)" --help --version --dat
    expect "bash, vindle-rom eprom options" "$(rom_complete eprom --)" --output --chip --layout \
        --swap --any-rom --force
    expect "bash, vindle-rom split options" "$(rom_complete split --)" --bytes --chip --any-rom
    expect "bash, vindle-rom --chip NAME" "$(rom_complete split kick.rom --chip 27C)" 27C400 \
        27C800 27C160 27C322
    expect "bash, vindle-rom --layout" "$(rom_complete eprom --layout '')" slots cd32
    expect "bash, vindle-rom IN" "$(rom_complete merge '')" kick.rom 'two words.rom'
    expect "bash, vindle-rom -o FILE" "$(rom_complete plain kick.rom -o k)" kick.rom
    if grep -qxF -- --bytes <<<"$(rom_complete combine --)"; then
        echo "bash, vindle-rom combine: --bytes offered, which combine does not take" >&2
        failed=1
    fi
fi

if command -v fish >/dev/null; then
    ran=1
    fish_complete() {
        fish --no-config -c "source '$completions/fish/vindle-check.fish'; complete -C '$1'" |
            cut -f1
    }
    expect "fish, options" "$(fish_complete 'vindle-check --')" --help --version --recursive \
        --report --json --extract --output --force --quiet --jobs
    expect "fish, PATH" "$(fish_complete 'vindle-check ')" kick.rom 'two words.rom' roms/
    expect "fish, -o FILE" "$(fish_complete 'vindle-check --report -o k')" kick.rom
    expect "fish, --rom-key FILE" "$(fish_complete 'vindle-check --rom-key k')" kick.rom
    expect_nothing "fish, --jobs N" "$(fish_complete 'vindle-check --jobs ')"
    expect_nothing "fish, --slot N" "$(fish_complete 'vindle-check --normalise --slot ')"
    expect_nothing "fish, --report with --json" \
        "$(fish_complete 'vindle-check --json --rep')"

    rom_fish() {
        fish --no-config -c "source '$completions/fish/vindle-rom.fish'; complete -C '$1'" |
            cut -f1
    }
    expect "fish, vindle-rom commands" "$(rom_fish 'vindle-rom ')" plain eprom split merge \
        combine fix-checksum
    expect "fish, vindle-rom eprom options" "$(rom_fish 'vindle-rom eprom --')" --chip --layout \
        --swap --any-rom --output --force
    expect "fish, vindle-rom --chip NAME" "$(rom_fish 'vindle-rom split a.rom --chip ')" 27C400 \
        27C322
    expect "fish, vindle-rom IN" "$(rom_fish 'vindle-rom split ')" kick.rom 'two words.rom'
fi

if command -v zsh >/dev/null; then
    ran=1
    for program in vindle-check vindle-rom; do
        if ! zsh -n "$completions/zsh/_$program"; then
            echo "zsh cannot parse _$program" >&2
            failed=1
        fi
        if [ "$(head -n 1 "$completions/zsh/_$program")" != "#compdef $program" ]; then
            echo "_$program must begin with '#compdef $program' for compinit to load it" >&2
            failed=1
        fi
    done
fi

[ "$ran" -eq 1 ] || exit 77
exit "$failed"
