// SPDX-License-Identifier: MIT
#include "cli/path_list.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "base/image_file.h"
#include "cli/terminal_text.h"
#include "forms/recognise.h"

namespace vindle::cli {

namespace fs = std::filesystem;

namespace {

// Only files of an image's size, or of a size one of the other forms can have, are taken from a
// folder, so the notes, keys and pictures kept beside the ROMs are passed over.
bool isImageFile(const fs::directory_entry& entry) {
    std::error_code error;
    const std::uintmax_t size = entry.file_size(error);
    return !error && (isImageSize(size) || canHoldForm(size));
}

bool isFolderNotLink(const fs::directory_entry& entry) {
    std::error_code error;
    return entry.is_directory(error) && !entry.is_symlink(error);
}

// Walks with an explicit list of folders still to read, so a deep tree cannot exhaust the stack,
// and with one directory_iterator per folder, so an unreadable subfolder does not end the walk.
void collectFolder(const fs::path& top, std::vector<PathItem>& items, std::size_t& passedOver) {
    const std::size_t first = items.size();
    std::vector<fs::path> pending{top};
    while (!pending.empty()) {
        const fs::path folder = std::move(pending.back());
        pending.pop_back();
        std::error_code error;
        fs::directory_iterator it(folder, error);
        for (const fs::directory_iterator end; !error && it != end; it.increment(error)) {
            const fs::directory_entry& entry = *it;
            if (isFolderNotLink(entry)) {
                pending.push_back(entry.path());
            } else if (std::error_code e; entry.is_regular_file(e)) {
                if (isImageFile(entry)) {
                    items.push_back({entry.path().string()});
                } else {
                    ++passedOver;
                }
            }
        }
        if (error) items.push_back({folder.string()});
    }
    std::sort(items.begin() + static_cast<std::ptrdiff_t>(first), items.end(),
              [](const PathItem& a, const PathItem& b) { return a.path < b.path; });
}

}  // namespace

std::string missingPathMessage(const MissingPath& missing) {
    std::string text = quotedName(missing.path) + ": no such file or folder";
    if (missing.nameTooLong) text += ": the name is too long";
    return text;
}

PathList collectPaths(const std::vector<std::string>& arguments, bool recursive) {
    PathList list;
    for (const std::string& argument : arguments) {
        std::error_code error;
        const fs::file_status status = fs::status(argument, error);
        if (status.type() == fs::file_type::not_found || argument.empty()) {
            list.missing.push_back({argument});
        } else if (error == std::errc::filename_too_long) {
            list.missing.push_back({argument, true});
        } else if (error) {
            // It exists but cannot be looked at (a folder on the way denies access): the
            // analysis refuses it with its open failure.
            list.items.push_back({argument});
        } else if (fs::is_directory(status)) {
            if (recursive) {
                collectFolder(argument, list.items, list.passedOver);
            } else {
                list.foldersWithoutRecursion.push_back(argument);
                list.items.push_back({argument});
            }
        } else {
            list.items.push_back({argument});
        }
    }
    return list;
}

}  // namespace vindle::cli
