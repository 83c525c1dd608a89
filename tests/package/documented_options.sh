#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Checks that every option a program's --help lists is documented in its manual page and offered
# by each of its shell completions, so an option added to the program cannot be left out of them,
# and that the page describes no option the program does not have.
# Usage: documented_options.sh PROGRAM MANPAGE [COMPLETION...]
#   PROGRAM     the built program, run with --help (and with SUBCOMMAND --help for each
#               subcommand its help lists)
#   MANPAGE     its roff source
#   COMPLETION  bash, zsh or fish completion files (fish files end in .fish, zsh ones begin with _)
set -euo pipefail

program=$1
manpage=$2
shift 2

help=$("$program" --help)
# A program with subcommands lists its options under each: their help pages count too.
mapfile -t subcommands < <(printf '%s\n' "$help" |
    sed -n '/^Subcommands:/,/^$/p' | sed -nE 's/^  ([[:alnum:]][-[:alnum:]]*) .*/\1/p')
for subcommand in "${subcommands[@]}"; do
    help+=$'\n'$("$program" "$subcommand" --help)
done
# Options are listed two blanks in, as "-s,--long ..." or "--long ...": the first field of each.
mapfile -t options < <(printf '%s\n' "$help" |
    sed -nE 's/^  (-[-[:alnum:]]+(,-[-[:alnum:]]+)*).*/\1/p' | tr ',' '\n' | sort -u)
if [ ${#options[@]} -eq 0 ]; then
    echo "$program --help lists no options; is its format still '  -s,--long  text'?" >&2
    exit 1
fi

# An option as a word of its own: not part of a longer option or name.
contains_word() {
    grep -qE -- "(^|[^-[:alnum:]_])$2($|[^-[:alnum:]_])" "$1"
}

missing=0
# In roff a dash is written \-, and font changes sit between words.
man_text=$(mktemp)
trap 'rm -f "$man_text"' EXIT
sed -E 's/\\-/-/g; s/\\f[BIRP]//g; s/\\f\[[A-Z]*\]//g' "$manpage" >"$man_text"
for option in "${options[@]}"; do
    if ! contains_word "$man_text" "$option"; then
        echo "$(basename "$manpage") does not document $option" >&2
        missing=1
    fi
done

# And the other way round: an option the page describes (a heading of its OPTIONS section) that
# the program no longer has.
mapfile -t described < <(sed -n '/^\.SH OPTIONS/,/^\.SH /p' "$man_text" |
    sed -n '/^\.TP/{n;p}' | grep -oE -- '(^|[ ",|])-{1,2}[[:alnum:]][-[:alnum:]]*' |
    sed -E 's/^[ ",|]//' | sort -u)
for option in "${described[@]}"; do
    # From a here-string: grep -q stops reading at its first match, and under pipefail the
    # writer it leaves behind could fail the test at random.
    if ! grep -qxF -- "$option" <<<"$(printf '%s\n' "${options[@]}")"; then
        echo "$(basename "$manpage") describes $option, which --help does not list" >&2
        missing=1
    fi
done

for completion in "$@"; do
    for option in "${options[@]}"; do
        case $completion in
            *.fish)
                # fish names options without their dashes: -s x, -l name.
                if [[ $option == --* ]]; then
                    pattern="-l ${option#--}"
                else
                    pattern="-s ${option#-}"
                fi
                ;;
            *) pattern=$option ;;
        esac
        if ! contains_word "$completion" "$pattern"; then
            echo "$(basename "$completion") does not offer $option" >&2
            missing=1
        fi
    done
done

[ "$missing" -eq 0 ] && echo "${#options[@]} options of $(basename "$program") documented: ${options[*]}"
exit "$missing"
