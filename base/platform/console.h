// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <vector>

// What a command-line program gets from the system it starts on, and how its text reaches the
// user, behind one set of functions: the programs work in UTF-8 throughout.
namespace vindle::platform {

// The program's arguments as UTF-8 text. On POSIX systems they are the bytes the program was
// given, as they are. On Windows they are taken from the wide command line, so that names in
// any script survive whatever the console's code page is.
class ProgramArguments {
public:
    ProgramArguments(int argc, char** argv);
    ProgramArguments(const ProgramArguments&) = delete;
    ProgramArguments& operator=(const ProgramArguments&) = delete;

    int count() const { return count_; }
    char** values() const { return values_; }

private:
    int count_ = 0;
    char** values_ = nullptr;
    // Where the system's own arguments are not UTF-8, the converted ones live here.
    std::vector<std::string> texts_;
    std::vector<char*> pointers_;
};

// A Windows console shows the programs' UTF-8 text as UTF-8 (its output code page); a POSIX
// terminal takes it as it is.
void showUtf8OnConsole();

}  // namespace vindle::platform
