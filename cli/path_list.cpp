// SPDX-License-Identifier: MIT
#include "cli/path_list.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>
#include <utility>

#include "archive/archive_reader.h"
#include "base/image_file.h"
#include "base/platform/files.h"
#include "base/platform/folders.h"
#include "cli/terminal_text.h"
#include "forms/recognise.h"

namespace vindle::cli {

namespace {

PathItem unreadable(std::string path, InputError error) {
    return {std::move(path), std::make_unique<const InputError>(std::move(error))};
}

PathItem unreadableFolder(const std::string& path, int error) {
    return unreadable(path, {"cannot-read-folder",
                             std::string("the folder cannot be read: ") + std::strerror(error)});
}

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

// Walks with an explicit list of folders still to read, so a deep tree cannot exhaust the stack,
// and reads each folder on its own, so an unreadable subfolder does not end the walk. The folders
// are read with the system's own calls: running out of memory in the middle of a walk then ends
// the run with its message, where the library's folder iterator would abort the program. The
// kind of an entry is taken from the folder where the file system gives it; a file is looked at
// only for its size (an archive, known by its name, not even for that), a link to learn what it
// points to, and an entry of no given kind to learn what it is.
// Only files of an image's size, or of a size one of the other forms can have, and archives are
// taken from a folder, so the notes, keys and pictures kept beside the ROMs are passed over.
bool takenSize(std::uint64_t size) {
    return isImageSize(size) || canHoldForm(size);
}

void collectFolder(const std::string& top, std::vector<PathItem>& items, std::size_t& passedOver,
                   FolderSizes sizes) {
    using platform::FileKind;
    using platform::Links;
    const std::size_t first = items.size();
    std::vector<PendingFolder> pending;
    pending.push_back({top});
    bool atTop = true;
    while (!pending.empty()) {
        const PendingFolder folder = std::move(pending.back());
        pending.pop_back();
        // Links to folders found inside are not followed; a folder named on the command line is
        // entered even when it is a link.
        platform::FolderReader reading;
        const platform::NativeFile parent =
            folder.parent ? folder.parent->descriptor() : platform::noFile;
        if (!reading.open(folder.path, parent, folder.path.c_str() + folder.nameAt,
                          std::exchange(atTop, false))) {
            items.push_back(unreadableFolder(folder.path, errno));
            continue;
        }
        std::shared_ptr<const HeldFolder> held;
        if (heldFolders.load() < heldFolderLimit) {
            const platform::NativeFile kept = reading.hold();
            if (kept != platform::noFile) held = std::make_shared<const HeldFolder>(kept);
        }
        if (!reading.start()) {
            items.push_back(unreadableFolder(folder.path, errno));
            continue;
        }
        const std::string prefix = folder.path.back() == '/' ? folder.path : folder.path + "/";
        for (;;) {
            FileKind kind = FileKind::Missing;
            const char* const entry = reading.next(kind);
            if (entry == nullptr) {
                if (errno != 0) items.push_back(unreadableFolder(folder.path, errno));
                break;
            }
            const std::string_view name = entry;
            platform::FileStatus status;
            bool looked = false;
            if (kind == FileKind::Missing) {
                if (!reading.entryStatus(entry, Links::NotFollowed, status)) continue;
                kind = status.kind;
                looked = true;
            }
            if (kind == FileKind::Folder) {
                pending.push_back({prefix + entry, held, prefix.size()});
                continue;
            }
            // A link to a file counts as the file; a link to a folder is not followed.
            if (kind == FileKind::Link) {
                if (!reading.entryStatus(entry, Links::Followed, status) ||
                    status.kind != FileKind::Regular) {
                    continue;
                }
                kind = FileKind::Regular;
                looked = true;
            }
            if (kind != FileKind::Regular) continue;
            const bool archive = hasArchiveName(name) || hasLzxName(name);
            if (!archive && !looked && held && sizes == FolderSizes::LeftToTheCheck) {
                items.push_back({prefix + entry, nullptr, held, prefix.size(), true});
                continue;
            }
            if (!archive && !looked) {
                if (!reading.entryStatus(entry, Links::NotFollowed, status) ||
                    status.kind != FileKind::Regular) {
                    continue;
                }
            }
            const std::uint64_t size = status.size;
            if (archive || takenSize(size)) {
                items.push_back({prefix + entry, nullptr, held, prefix.size()});
            } else {
                ++passedOver;
            }
        }
    }
    std::sort(items.begin() + static_cast<std::ptrdiff_t>(first), items.end(),
              [](const PathItem& a, const PathItem& b) { return a.path < b.path; });
}

}  // namespace

HeldFolder::HeldFolder(platform::NativeFile descriptor) : descriptor_(descriptor) {
    heldFolders.fetch_add(1);
}

HeldFolder::~HeldFolder() {
    platform::closeFile(descriptor_);
    heldFolders.fetch_sub(1);
}

namespace {

SizeVerdict verdictOn(const platform::FileStatus& status) {
    if (status.kind != platform::FileKind::Regular) return SizeVerdict::Gone;
    return takenSize(status.size) ? SizeVerdict::Taken : SizeVerdict::PassedOver;
}

}  // namespace

SizeVerdict takenBySize(const PathItem& item) {
    if (!item.sizeLeft) return SizeVerdict::Taken;
    platform::FileStatus status;
    if (!platform::statusIn(item.folder->descriptor(), item.path.c_str() + item.nameAt,
                            platform::Links::NotFollowed, status)) {
        return SizeVerdict::Gone;
    }
    return verdictOn(status);
}

SizeVerdict takenBySize(const PathItem& item, OpenedFile& opened) {
    if (!item.sizeLeft) return SizeVerdict::Taken;
    const platform::NativeFile file = platform::openToReadIn(
        item.folder->descriptor(), item.path.c_str() + item.nameAt, platform::Links::NotFollowed);
    if (file == platform::noFile) return takenBySize(item);
    platform::FileStatus status;
    if (!platform::fileStatus(file, status)) {
        platform::closeFile(file);
        return takenBySize(item);
    }
    const SizeVerdict verdict = verdictOn(status);
    if (verdict == SizeVerdict::Taken) {
        opened = OpenedFile(file, status);
    } else {
        platform::closeFile(file);
    }
    return verdict;
}

FileAt PathItem::file() const {
    if (!folder) return {.path = path.c_str()};
    return {.path = path.c_str(), .folder = folder->descriptor(), .name = path.c_str() + nameAt};
}

PathList collectPaths(const std::vector<std::string>& arguments, bool recursive,
                      FolderSizes sizes) {
    PathList list;
    // A name longer than the system allows for a file (or a path longer than it allows in all)
    // cannot name anything either; the user is told which it was.
    const auto missing = [&](const std::string& path, bool nameTooLong) {
        std::string text = "no such file or folder";
        if (nameTooLong) text += ": the name is too long";
        list.items.push_back(unreadable(path, {"missing", std::move(text)}));
    };
    for (const std::string& argument : arguments) {
        if (argument == standardInputName) {
            list.items.push_back({argument});
            continue;
        }
        platform::FileStatus status;
        const int error =
            platform::pathStatus(argument, platform::Links::Followed, status) ? 0 : errno;
        if (error == ENOENT || error == ENOTDIR || argument.empty()) {
            missing(argument, false);
        } else if (error == ENAMETOOLONG) {
            missing(argument, true);
        } else if (error != 0) {
            // It exists but cannot be looked at (a folder on the way denies access): the
            // analysis refuses it with its open failure.
            list.items.push_back({argument});
        } else if (status.kind == platform::FileKind::Folder) {
            if (recursive) {
                collectFolder(argument, list.items, list.passedOver, sizes);
            } else {
                list.items.push_back(
                    unreadable(argument, {"folder", "a folder; give -r to check the files in it"}));
            }
        } else {
            list.items.push_back({argument});
        }
    }
    return list;
}

}  // namespace vindle::cli
