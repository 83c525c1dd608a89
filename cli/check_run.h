// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "cli/options.h"
#include "cli/path_list.h"

namespace vindle::cli {

// What one file's check gives: the bytes for standard output, a note for standard error (a
// refused image while reports are printed), and the exit status it asks for. An archive gives the
// lines of its entries, and messages about what in it could not be read, each to be shown after
// the bytes of result before it.
struct FileReport {
    struct Message {
        std::size_t at = 0;  // the length of result before it
        std::string text;
        bool aboutRun = true;  // a message about the run ("vindle-check: ..."), else a note
    };
    std::string result;
    std::string note;
    int status = exitAllGood;
    std::vector<Message> messages;
    std::size_t passedOver = 0;  // entries of an archive whose size no image or form has
    std::size_t unreadable = 0;  // entries (or archives) passed over as they cannot be read
    // A file found in a folder that the walk would have left out (see FolderSizes): nothing was
    // checked.
    bool leftOut = false;
};

// The whole check of one file (or of standard input, "-"): its analysis and every text the options
// ask for; for an archive, the check of every entry of an image's or a form's size. It writes
// nothing, so files can be checked on several threads at once; an archive is read by one.
FileReport checkFile(const std::string& path, const Options& options);

// The same for an item of the path list; one that could not be read gives its error.
FileReport checkItem(const PathItem& item, const Options& options);

// Checks every path of the options on options.jobs threads, a few images in memory per thread,
// and writes the results in path order as they come. Returns the exit status.
int runCheck(const Options& options);

}  // namespace vindle::cli
