// SPDX-License-Identifier: MIT
#include "cli/path_list.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>

#include "archive/archive_reader.h"
#include "base/image_file.h"
#include "cli/terminal_text.h"
#include "forms/recognise.h"

namespace vindle::cli {

namespace fs = std::filesystem;

namespace {

InputError unreadableFolder(int error) {
    return {"cannot-read-folder", std::string("the folder cannot be read: ") + std::strerror(error)};
}

struct FolderCloser {
    void operator()(DIR* folder) const { ::closedir(folder); }
};

// Walks with an explicit list of folders still to read, so a deep tree cannot exhaust the stack,
// and reads each folder on its own, so an unreadable subfolder does not end the walk. The folders
// are read with the system's own calls: running out of memory in the middle of a walk then ends
// the run with its message, where the library's folder iterator would abort the program.
void collectFolder(const std::string& top, std::vector<PathItem>& items, std::size_t& passedOver) {
    const std::size_t first = items.size();
    std::vector<std::string> pending{top};
    while (!pending.empty()) {
        const std::string folder = std::move(pending.back());
        pending.pop_back();
        const std::unique_ptr<DIR, FolderCloser> reading(::opendir(folder.c_str()));
        if (!reading) {
            items.push_back({folder, unreadableFolder(errno)});
            continue;
        }
        const std::string prefix = folder.back() == '/' ? folder : folder + "/";
        for (;;) {
            errno = 0;
            const dirent* entry = ::readdir(reading.get());
            if (entry == nullptr) {
                if (errno != 0) items.push_back({folder, unreadableFolder(errno)});
                break;
            }
            const std::string_view name = entry->d_name;
            if (name == "." || name == "..") continue;
            // Links to folders are not followed; a link to a file counts as the file.
            struct stat status {};
            if (::fstatat(::dirfd(reading.get()), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) !=
                0) {
                continue;
            }
            if (S_ISDIR(status.st_mode)) {
                pending.push_back(prefix + entry->d_name);
                continue;
            }
            if (S_ISLNK(status.st_mode) &&
                ::fstatat(::dirfd(reading.get()), entry->d_name, &status, 0) != 0) {
                continue;
            }
            if (!S_ISREG(status.st_mode)) continue;
            // Only files of an image's size, or of a size one of the other forms can have, and
            // archives are taken from a folder, so the notes, keys and pictures kept beside the
            // ROMs are passed over.
            const auto size = static_cast<std::uint64_t>(status.st_size);
            if (isImageSize(size) || canHoldForm(size) || hasArchiveName(name) ||
                hasLzxName(name)) {
                items.push_back({prefix + entry->d_name});
            } else {
                ++passedOver;
            }
        }
    }
    std::sort(items.begin() + static_cast<std::ptrdiff_t>(first), items.end(),
              [](const PathItem& a, const PathItem& b) { return a.path < b.path; });
}

}  // namespace

PathList collectPaths(const std::vector<std::string>& arguments, bool recursive) {
    PathList list;
    // A name longer than the system allows for a file (or a path longer than it allows in all)
    // cannot name anything either; the user is told which it was.
    const auto missing = [&](const std::string& path, bool nameTooLong) {
        std::string text = "no such file or folder";
        if (nameTooLong) text += ": the name is too long";
        list.items.push_back({path, InputError{"missing", std::move(text)}});
    };
    for (const std::string& argument : arguments) {
        if (argument == standardInputName) {
            list.items.push_back({argument});
            continue;
        }
        std::error_code error;
        const fs::file_status status = fs::status(argument, error);
        if (status.type() == fs::file_type::not_found || argument.empty()) {
            missing(argument, false);
        } else if (error == std::errc::filename_too_long) {
            missing(argument, true);
        } else if (error) {
            // It exists but cannot be looked at (a folder on the way denies access): the
            // analysis refuses it with its open failure.
            list.items.push_back({argument});
        } else if (fs::is_directory(status)) {
            if (recursive) {
                collectFolder(argument, list.items, list.passedOver);
            } else {
                list.items.push_back(
                    {argument, InputError{"folder", "a folder; give -r to check the files in it"}});
            }
        } else {
            list.items.push_back({argument});
        }
    }
    return list;
}

}  // namespace vindle::cli
