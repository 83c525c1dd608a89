# SPDX-License-Identifier: MIT
# fish completion for vindle-rom: its commands, each command's options, the chips for --chip, the
# layouts for --layout, and files for the inputs and -o.

set -l commands plain eprom split merge combine fix-checksum
complete -c vindle-rom -f
complete -c vindle-rom -n "not __fish_seen_subcommand_from $commands" -s h -l help \
    -d 'Print a summary of the commands and exit'
complete -c vindle-rom -n "not __fish_seen_subcommand_from $commands" -l version \
    -d 'Print the version and exit'
complete -c vindle-rom -l dat -r -F \
    -d "A ROM manager's DAT file whose entries name the files written as well"
complete -c vindle-rom -n "not __fish_seen_subcommand_from $commands" -a plain \
    -d 'Write the plain image of a file of any form'
complete -c vindle-rom -n "not __fish_seen_subcommand_from $commands" -a eprom \
    -d 'Write one file for a 16-bit EPROM'
complete -c vindle-rom -n "not __fish_seen_subcommand_from $commands" -a split \
    -d 'Write the hi and lo (or even and odd) files of an image'
complete -c vindle-rom -n "not __fish_seen_subcommand_from $commands" -a merge \
    -d 'Write the plain image a pair of halves makes'
complete -c vindle-rom -n "not __fish_seen_subcommand_from $commands" -a combine \
    -d 'Write a 1 MB custom Kickstart of an extension ROM and a Kickstart'
complete -c vindle-rom -n "not __fish_seen_subcommand_from $commands" -a fix-checksum \
    -d 'Write a patched image with its ROM checksum set right again'

# Every command: its inputs are files, and these options.
complete -c vindle-rom -n "__fish_seen_subcommand_from $commands" -F
complete -c vindle-rom -n "__fish_seen_subcommand_from $commands" -s h -l help \
    -d "Print the command's options and exit"
complete -c vindle-rom -n "__fish_seen_subcommand_from $commands" -s o -l output -r -F \
    -d 'The file to write (split: the start PREFIX of the two names)'
complete -c vindle-rom -n "__fish_seen_subcommand_from $commands" -l force \
    -d 'Let -o replace a file that exists'
complete -c vindle-rom -n "__fish_seen_subcommand_from $commands" -l any-rom \
    -d 'Take a ROM with a header signature and a right ROM checksum that is not in the catalogue'

complete -c vindle-rom -n '__fish_seen_subcommand_from plain' -l slot -x -a '1 2 3 4 5 6 7 8' \
    -d 'For a switcher file: the image to write'
complete -c vindle-rom -n '__fish_seen_subcommand_from plain' -l rom-key -r -F \
    -d 'The key of an encrypted image (default: rom.key beside it)'
complete -c vindle-rom -n '__fish_seen_subcommand_from eprom split' -l chip -x \
    -a '27C400 27C800 27C160 27C322' -d 'The EPROM'
complete -c vindle-rom -n '__fish_seen_subcommand_from eprom' -l layout -x -a 'slots cd32' \
    -d 'slots (the default) or the CD32 chip order'
complete -c vindle-rom -n '__fish_seen_subcommand_from eprom' -l swap \
    -d 'Write the file byte-swapped'
complete -c vindle-rom -n '__fish_seen_subcommand_from split merge' -l bytes \
    -d 'The even and odd files of two 8-bit chips'
