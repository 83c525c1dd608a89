// SPDX-License-Identifier: MIT
#pragma once

#include <functional>

#include "cli/rom/rom_core.h"

namespace CLI {
class App;
}

namespace vindle::rom {

// A subcommand of vindle-rom: its options, registered on the program's parser, and what it does
// once they are parsed.
struct Command {
    CLI::App* app = nullptr;
    std::function<int(Session&)> run;
};

Command addPlainCommand(CLI::App& program);
Command addEpromCommand(CLI::App& program);
Command addSplitCommand(CLI::App& program);
Command addMergeCommand(CLI::App& program);
Command addCombineCommand(CLI::App& program);
Command addFixChecksumCommand(CLI::App& program);

// --any-rom, the same on every command that reads images.
void addAnyRomFlag(CLI::App& app, bool& anyRom);

// The chips with their sizes, as --help lists them: "27C400 (512 KB), 27C800 (1 MB), ...".
std::string chipList();

}  // namespace vindle::rom
