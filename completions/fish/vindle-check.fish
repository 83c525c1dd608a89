# SPDX-License-Identifier: MIT
# fish completion for vindle-check: its options, a file for -o, and image files and folders for
# each PATH.

complete -c vindle-check -s h -l help -d 'Print a summary of the options and exit'
complete -c vindle-check -l version -d 'Print the version and exit'
complete -c vindle-check -s r -l recursive -d 'Check the files in folders and their subfolders'
complete -c vindle-check -l report -n 'not __fish_contains_opt json extract' \
    -d 'Print the report of each accepted image (CR LF)'
complete -c vindle-check -l json -n 'not __fish_contains_opt report extract' \
    -d 'Print one JSON object per file (JSON Lines)'
complete -c vindle-check -l extract -x -n 'not __fish_contains_opt report json' \
    -d 'Write the bytes of resident module MODULE (number or name) to the -o file'
complete -c vindle-check -s o -l output -r -F \
    -d 'With --report or --extract and one image: write to FILE'
complete -c vindle-check -l force -d 'Let -o replace a file that exists'
complete -c vindle-check -s q -l quiet -d 'Print no results, only set the exit status'
complete -c vindle-check -s j -l jobs -x -d 'Check N files at a time (default: the cores available)'
