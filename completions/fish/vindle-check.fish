# SPDX-License-Identifier: MIT
# fish completion for vindle-check: its options, a file for -o, and image files and folders for
# each PATH.

complete -c vindle-check -s h -l help -d 'Print a summary of the options and exit'
complete -c vindle-check -l version -d 'Print the version and exit'
complete -c vindle-check -s r -l recursive -d 'Check the files in folders and their subfolders'
complete -c vindle-check -l report -n 'not __fish_contains_opt json extract merge normalise structure' \
    -d 'Print the report of each accepted image (CR LF)'
complete -c vindle-check -l json -n 'not __fish_contains_opt report extract merge normalise' \
    -d 'Print one JSON object per file (JSON Lines)'
complete -c vindle-check -l extract -x -n 'not __fish_contains_opt report json merge normalise structure' \
    -d 'Write the bytes of resident module MODULE (number or name) to the -o file'
complete -c vindle-check -s o -l output -r -F \
    -d 'With --report, --extract or --normalise and one image: write to FILE'
complete -c vindle-check -l force -d 'Let -o replace a file that exists'
complete -c vindle-check -s q -l quiet -d 'Print no results, only set the exit status'
complete -c vindle-check -l hashes -d 'Add the CRC32 and SHA-1 of each file to its line'
complete -c vindle-check -l no-hashes -d 'With --json: leave out the crc32, md5 and sha1 members'
complete -c vindle-check -l accept-forms \
    -d 'Count a recognised form whose plain images are all good as accepted'
complete -c vindle-check -l dat -r -F -d 'A DAT file whose entries name files as well'
complete -c vindle-check -l require-known \
    -d 'Count only known good dumps as good in the exit status'
complete -c vindle-check -l rom-key -r -F -d 'The key file of encrypted images (default: rom.key)'
complete -c vindle-check -l merge -r -F -n 'not __fish_contains_opt report json extract' \
    -d 'Analyse the hi and lo halves of a 32-bit Kickstart as one image: HI LO'
complete -c vindle-check -l normalise -n 'not __fish_contains_opt report json extract' \
    -d 'Write the plain image of one file (or of --merge) to the -o file'
complete -c vindle-check -l slot -x -n '__fish_contains_opt normalise' \
    -d 'With --normalise: the image of a switcher file to write (1-8)'
complete -c vindle-check -l structure -n 'not __fish_contains_opt report extract' \
    -d 'After each line, the header and resident modules the boot scan finds'
complete -c vindle-check -s j -l jobs -x -d 'Check N files at a time (default: the cores available)'
