// SPDX-License-Identifier: MIT
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vindle::testing {

// What a program run gave: its exit status (-1 when it did not exit), standard output and
// standard error.
struct RunResult {
    int status = -1;
    std::string out;
    std::string err;
};

struct RunSettings {
    // Standard input: a pipe that carries these bytes, else /dev/null.
    std::optional<std::string> input;
    // Standard output goes to this file instead of being kept in RunResult::out.
    std::string stdoutTo;
    // Runs in the child just before the program starts (to give it another standard output or a
    // limit). POSIX systems only: on Windows there is no such child, and a run that asks for it
    // fails.
    std::function<void()> inChild;
};

// Whether the system has named pipes (FIFOs) in its file system: POSIX systems do, Windows does
// not.
bool namedPipesExist();
// Makes a named pipe at path; false where it cannot be made.
bool makeNamedPipe(const std::filesystem::path& path);

// Runs binary with the arguments in folder, as a shell would, and waits for it to end. One
// implementation for each system (support/posix/, support/windows/).
RunResult runProgram(const char* binary, const std::filesystem::path& folder,
                     const std::vector<std::string>& arguments, const RunSettings& settings = {});

}  // namespace vindle::testing
