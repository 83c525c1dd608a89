// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace vindle::cli {

// One path to give the analysis, as the user named it or as found inside a folder.
struct PathItem {
    std::string path;
};

// A command-line path that names nothing. A name longer than the system allows for a file (or a
// path longer than it allows in all) cannot name anything either; the user is told which it was.
struct MissingPath {
    std::string path;
    bool nameTooLong = false;
};

// "kick.rom: no such file or folder", or with ": the name is too long" after it; the path quoted
// as a line shows it.
std::string missingPathMessage(const MissingPath& missing);

struct PathList {
    std::vector<PathItem> items;                       // in the order to check
    std::vector<MissingPath> missing;                  // command-line paths that do not exist
    std::vector<std::string> foldersWithoutRecursion;  // named without -r: checked as files
    std::size_t passedOver = 0;  // regular files in folders whose size no image or form has
};

// The paths to check, in command-line order. With recursive, a folder stands for the regular files
// below it of an image's size (256 KB, 512 KB, 1 MB) or of a form's (a multiple of 128 KB up to
// 4 MB, or that and the 11 bytes of the encrypted header), sorted by path; links to folders found
// inside are not followed (a folder named on the command line is entered even when it is a link). A
// folder that cannot be read is listed itself, so the analysis refuses it with the open failure and
// the run goes on. Only paths are held, never file contents.
PathList collectPaths(const std::vector<std::string>& arguments, bool recursive);

}  // namespace vindle::cli
