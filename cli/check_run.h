// SPDX-License-Identifier: MIT
#pragma once

#include <string>

#include "cli/options.h"

namespace vindle::cli {

// What one file's check gives: the bytes for standard output, a note for standard error (a
// refused image while reports are printed), and the exit status it asks for.
struct FileReport {
    std::string result;
    std::string note;
    int status = exitAllGood;
};

// The whole check of one file: its analysis and every text the options ask for. It writes
// nothing, so files can be checked on several threads at once.
FileReport checkFile(const std::string& path, const Options& options);

// Checks every path of the options on options.jobs threads, a few images in memory per thread,
// and writes the results in path order as they come. Returns the exit status.
int runCheck(const Options& options);

}  // namespace vindle::cli
