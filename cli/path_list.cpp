// SPDX-License-Identifier: MIT
#include "cli/path_list.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>
#include <utility>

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

// Folders held open at once, by all walks of the run together: far fewer than the descriptors a
// process may have open (1,024 by default), so that the files the pool reads, the archives and
// the output still open. A folder past it is read and let go, and its files are opened by their
// paths.
constexpr int heldFolderLimit = 256;
std::atomic<int> heldFolders{0};

// A folder still to read: by its name in its parent when the parent is held, else by its path.
struct PendingFolder {
    std::string path;
    std::shared_ptr<const HeldFolder> parent = nullptr;
    std::size_t nameAt = 0;
};

int openFolder(const PendingFolder& folder, bool top) {
    // Links to folders found inside are not followed; a folder named on the command line is
    // entered even when it is a link.
    const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (top ? 0 : O_NOFOLLOW);
    int opened;
    do {
        opened = folder.parent ? ::openat(folder.parent->descriptor(),
                                          folder.path.c_str() + folder.nameAt, flags)
                               : ::open(folder.path.c_str(), flags);
    } while (opened < 0 && errno == EINTR);
    return opened;
}

// Walks with an explicit list of folders still to read, so a deep tree cannot exhaust the stack,
// and reads each folder on its own, so an unreadable subfolder does not end the walk. The folders
// are read with the system's own calls: running out of memory in the middle of a walk then ends
// the run with its message, where the library's folder iterator would abort the program. The
// kind of an entry is taken from the folder where the file system gives it; a file is looked at
// only for its size (an archive, known by its name, not even for that), a link to learn what it
// points to, and an entry of no given kind to learn what it is.
void collectFolder(const std::string& top, std::vector<PathItem>& items, std::size_t& passedOver) {
    const std::size_t first = items.size();
    std::vector<PendingFolder> pending;
    pending.push_back({top});
    bool atTop = true;
    while (!pending.empty()) {
        const PendingFolder folder = std::move(pending.back());
        pending.pop_back();
        const int opened = openFolder(folder, std::exchange(atTop, false));
        if (opened < 0) {
            items.push_back({folder.path, unreadableFolder(errno)});
            continue;
        }
        // A held folder keeps the descriptor it was opened with; the folder is read through a
        // copy of it, which its reading closes.
        std::shared_ptr<const HeldFolder> held;
        int readFrom = opened;
        if (heldFolders.load() < heldFolderLimit) {
            const int copy = ::fcntl(opened, F_DUPFD_CLOEXEC, 0);
            if (copy >= 0) {
                held = std::make_shared<const HeldFolder>(opened);
                readFrom = copy;
            }
        }
        const std::unique_ptr<DIR, FolderCloser> reading(::fdopendir(readFrom));
        if (!reading) {
            const int error = errno;
            ::close(readFrom);
            items.push_back({folder.path, unreadableFolder(error)});
            continue;
        }
        const int at = ::dirfd(reading.get());
        const std::string prefix = folder.path.back() == '/' ? folder.path : folder.path + "/";
        for (;;) {
            errno = 0;
            const dirent* entry = ::readdir(reading.get());
            if (entry == nullptr) {
                if (errno != 0) items.push_back({folder.path, unreadableFolder(errno)});
                break;
            }
            const std::string_view name = entry->d_name;
            if (name == "." || name == "..") continue;
            struct stat status {};
            bool looked = false;
            unsigned char type = entry->d_type;
            if (type == DT_UNKNOWN) {
                if (::fstatat(at, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0) continue;
                type = IFTODT(status.st_mode);
                looked = true;
            }
            if (type == DT_DIR) {
                pending.push_back({prefix + entry->d_name, held, prefix.size()});
                continue;
            }
            // A link to a file counts as the file; a link to a folder is not followed.
            if (type == DT_LNK) {
                if (::fstatat(at, entry->d_name, &status, 0) != 0 || !S_ISREG(status.st_mode)) {
                    continue;
                }
                type = DT_REG;
                looked = true;
            }
            if (type != DT_REG) continue;
            // Only files of an image's size, or of a size one of the other forms can have, and
            // archives are taken from a folder, so the notes, keys and pictures kept beside the
            // ROMs are passed over.
            const bool archive = hasArchiveName(name) || hasLzxName(name);
            if (!archive && !looked) {
                if (::fstatat(at, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0 ||
                    !S_ISREG(status.st_mode)) {
                    continue;
                }
            }
            const auto size = static_cast<std::uint64_t>(status.st_size);
            if (archive || isImageSize(size) || canHoldForm(size)) {
                items.push_back({prefix + entry->d_name, std::nullopt, held, prefix.size()});
            } else {
                ++passedOver;
            }
        }
    }
    std::sort(items.begin() + static_cast<std::ptrdiff_t>(first), items.end(),
              [](const PathItem& a, const PathItem& b) { return a.path < b.path; });
}

}  // namespace

HeldFolder::HeldFolder(int descriptor) : descriptor_(descriptor) {
    heldFolders.fetch_add(1);
}

HeldFolder::~HeldFolder() {
    ::close(descriptor_);
    heldFolders.fetch_sub(1);
}

FileAt PathItem::file() const {
    if (!folder) return {.path = path.c_str()};
    return {.path = path.c_str(), .folder = folder->descriptor(), .name = path.c_str() + nameAt};
}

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
