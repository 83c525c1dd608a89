// SPDX-License-Identifier: MIT
#include "base/platform/folders.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

namespace vindle::platform {

namespace {

// Lists a folder's entries through the C library's directory stream. open puts a descriptor in
// folder_, hold may then hand that descriptor out and go on with a duplicate, and start turns
// folder_ into the stream kept in reading_, which next and entryStatus use. A successful open must
// therefore come before start, and a successful start before next.
DIR* readingOf(void* reading) {
    return static_cast<DIR*>(reading);
}

FileKind kindOf(unsigned char type) {
    switch (type) {
        case DT_REG: return FileKind::Regular;
        case DT_DIR: return FileKind::Folder;
        case DT_LNK: return FileKind::Link;
        case DT_BLK: return FileKind::BlockDevice;
        case DT_CHR: return FileKind::CharacterDevice;
        case DT_FIFO: return FileKind::Pipe;
        case DT_SOCK: return FileKind::Socket;
        // DT_UNKNOWN, which some file systems give for each entry, lands here, so next can report
        // an existing entry as Missing; entryStatus takes the kind from the mode instead.
        default: return FileKind::Missing;
    }
}

}  // namespace

FolderReader::~FolderReader() {
    if (reading_ != nullptr) ::closedir(readingOf(reading_));
    if (folder_ != noFile) ::close(static_cast<int>(folder_));
}

bool FolderReader::open(const std::string& path, NativeFile parent, const char* name,
                        bool enterLink) {
    // O_NOFOLLOW concerns only the last part of the path; links in the folders before it are still
    // followed.
    const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (enterLink ? 0 : O_NOFOLLOW);
    int opened;
    do {
        opened = parent != noFile ? ::openat(static_cast<int>(parent), name, flags)
                                  : ::open(path.c_str(), flags);
    } while (opened < 0 && errno == EINTR);
    if (opened < 0) return false;
    folder_ = opened;
    return true;
}

NativeFile FolderReader::hold() {
    // The folder keeps the descriptor it was opened with; it is read through a copy, which the
    // reading closes.
    const int copy = ::fcntl(static_cast<int>(folder_), F_DUPFD_CLOEXEC, 0);
    // folder_ is unchanged here, so start can still read the folder.
    if (copy < 0) return noFile;
    const NativeFile held = folder_;
    // From here the destructor closes only the copy; closing the held descriptor falls to the
    // caller.
    folder_ = copy;
    return held;
}

bool FolderReader::start() {
    DIR* reading = ::fdopendir(static_cast<int>(folder_));
    if (reading == nullptr) {
        // close may overwrite errno, and the caller needs fdopendir's reason.
        const int error = errno;
        ::close(static_cast<int>(folder_));
        folder_ = noFile;
        errno = error;
        return false;
    }
    // The stream owns the descriptor now and closedir closes it; left in folder_, it would be
    // closed twice.
    folder_ = noFile;
    reading_ = reading;
    return true;
}

const char* FolderReader::next(FileKind& kind) {
    for (;;) {
        // readdir returns null both at the end and on an error; only an errno still at 0 marks the
        // end.
        errno = 0;
        const dirent* entry = ::readdir(readingOf(reading_));
        if (entry == nullptr) return nullptr;
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..") continue;
        kind = kindOf(entry->d_type);
        return entry->d_name;
    }
}

bool FolderReader::entryStatus(const char* name, Links links, FileStatus& status) {
    struct stat info {};
    const int flags = links == Links::Followed ? 0 : AT_SYMLINK_NOFOLLOW;
    if (::fstatat(::dirfd(readingOf(reading_)), name, &info, flags) != 0) return false;
    FileStatus described;
    if (S_ISREG(info.st_mode)) {
        described.kind = FileKind::Regular;
        described.size = static_cast<std::uint64_t>(info.st_size);
    } else if (S_ISDIR(info.st_mode)) {
        described.kind = FileKind::Folder;
    } else if (S_ISLNK(info.st_mode)) {
        described.kind = FileKind::Link;
    } else {
        described.kind = kindOf(IFTODT(info.st_mode));
    }
    described.owner = info.st_uid;
    described.group = info.st_gid;
    // Drops the file type bits and keeps the permissions with set-id and sticky bits: 0100644
    // becomes 0644.
    described.mode = info.st_mode & 07777;
    status = described;
    return true;
}

}  // namespace vindle::platform
