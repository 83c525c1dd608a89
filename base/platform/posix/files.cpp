// SPDX-License-Identifier: MIT
#include "base/platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>

namespace vindle::platform {

namespace {

// Link chains longer than this are taken for a loop, as the kernel does (ELOOP).
constexpr int maxLinkDepth = 40;

// Compares only the type bits of the mode, so at most one test holds and their order does not
// matter. Whatever matches none of them is reported as a socket. Missing is never returned: the
// callers report absence by returning false.
FileKind kindOf(mode_t mode) {
    if (S_ISREG(mode)) return FileKind::Regular;
    if (S_ISDIR(mode)) return FileKind::Folder;
    if (S_ISLNK(mode)) return FileKind::Link;
    if (S_ISBLK(mode)) return FileKind::BlockDevice;
    if (S_ISCHR(mode)) return FileKind::CharacterDevice;
    if (S_ISFIFO(mode)) return FileKind::Pipe;
    return FileKind::Socket;
}

void describe(const struct stat& info, FileStatus& status) {
    status.kind = kindOf(info.st_mode);
    // Other kinds have a size here too, such as the length of a link's target text, but it is no
    // count of bytes to read, so they get 0.
    status.size = S_ISREG(info.st_mode) ? static_cast<std::uint64_t>(info.st_size) : 0;
    status.owner = info.st_uid;
    status.group = info.st_gid;
    // Keeps the permission, set-ID and sticky bits and drops the type: 0100644 becomes 0644, which
    // takeOverAttributes can hand to fchmod as it is.
    status.mode = info.st_mode & 07777;
}

}  // namespace

NativeFile standardInput() {
    return STDIN_FILENO;
}

NativeFile standardOutput() {
    return STDOUT_FILENO;
}

NativeFile standardError() {
    return STDERR_FILENO;
}

bool isTerminal(NativeFile file) {
    return ::isatty(static_cast<int>(file)) == 1;
}

bool pathStatus(const std::string& path, Links links, FileStatus& status) {
    struct stat info {};
    const int asked = links == Links::Followed ? ::stat(path.c_str(), &info)
                                               : ::lstat(path.c_str(), &info);
    // On failure status keeps what the caller put in it, and errno is still the one stat or lstat
    // left.
    if (asked != 0) return false;
    describe(info, status);
    return true;
}

bool fileStatus(NativeFile file, FileStatus& status) {
    struct stat info {};
    if (::fstat(static_cast<int>(file), &info) != 0) return false;
    describe(info, status);
    return true;
}

bool statusIn(NativeFile folder, const char* name, Links links, FileStatus& status) {
    struct stat info {};
    // The flag concerns the last component of name alone; links before it are followed either way.
    const int flags = links == Links::Followed ? 0 : AT_SYMLINK_NOFOLLOW;
    if (::fstatat(static_cast<int>(folder), name, &info, flags) != 0) return false;
    describe(info, status);
    return true;
}

NativeFile openToRead(const std::string& path) {
    int opened;
    do {
        // O_NONBLOCK stays set on the descriptor after the open, so reads may fail with EAGAIN
        // until waitOnReads clears it.
        opened = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    } while (opened < 0 && errno == EINTR);
    return opened < 0 ? noFile : opened;
}

NativeFile openToReadIn(NativeFile folder, const char* name, Links links) {
    const int flags =
        O_RDONLY | O_NONBLOCK | O_CLOEXEC | (links == Links::Followed ? 0 : O_NOFOLLOW);
    int opened;
    do {
        opened = ::openat(static_cast<int>(folder), name, flags);
    } while (opened < 0 && errno == EINTR);
    return opened < 0 ? noFile : opened;
}

// One read call: it may deliver fewer bytes than asked for, and an interruption comes back as -1
// with EINTR.
std::ptrdiff_t readSome(NativeFile file, void* data, std::size_t size) {
    return ::read(static_cast<int>(file), data, size);
}

std::ptrdiff_t readAt(NativeFile file, void* data, std::size_t size, std::uint64_t offset) {
    return ::pread(static_cast<int>(file), data, size, static_cast<off_t>(offset));
}

bool waitOnReads(NativeFile file) {
    // Zero clears O_NONBLOCK, the one status flag the opening functions here set for reading;
    // F_SETFL leaves the access mode as it is, and close-on-exec is kept apart from these flags.
    return ::fcntl(static_cast<int>(file), F_SETFL, 0) == 0;
}

std::uint64_t deviceCapacity(NativeFile file) {
    const int descriptor = static_cast<int>(file);
    // The end offset serves as the capacity because stat's size does not give it for a block
    // device. This moves the shared read position, so a capacity counts only when the seek back to
    // 0 succeeds as well.
    const off_t end = ::lseek(descriptor, 0, SEEK_END);
    if (end > 0 && ::lseek(descriptor, 0, SEEK_SET) == 0) return static_cast<std::uint64_t>(end);
    return 0;
}

NativeFile openInPlace(const std::string& path) {
    // Without O_CREAT a path that has vanished fails instead of becoming a regular file. O_NOCTTY
    // keeps a terminal opened this way from becoming the program's controlling one.
    const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return noFile;
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0 && ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0) return fd;
    // close may overwrite errno, and the caller needs the reason fcntl failed.
    const int error = errno;
    ::close(fd);
    errno = error;
    return noFile;
}

NativeFile createNewFile(const std::string& path) {
    // O_EXCL makes the check and the creation one step, so of two writers choosing the same name
    // only one succeeds.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    return fd < 0 ? noFile : fd;
}

bool takeOverAttributes(NativeFile successor, const FileStatus& old) {
    const int fd = static_cast<int>(successor);
    // Ownership goes first because changing it can clear the set-ID bits: with the order turned
    // round, a file of mode 02755 could end up as 0755.
    if (::fchown(fd, old.owner, old.group) != 0) {
        // An owner of -1 means "leave unchanged", so a writer who may not give the file away can
        // still pass on a group it belongs to. The outcome is ignored; the result rests on fchmod
        // alone.
        [[maybe_unused]] const int ignored = ::fchown(fd, static_cast<uid_t>(-1), old.group);
    }
    return ::fchmod(fd, old.mode) == 0;
}

std::ptrdiff_t writeSome(NativeFile file, const void* data, std::size_t size) {
    return ::write(static_cast<int>(file), data, size);
}

bool syncFile(NativeFile file) {
    return ::fsync(static_cast<int>(file)) == 0;
}

bool closeFile(NativeFile file) {
    return ::close(static_cast<int>(file)) == 0;
}

bool removeFile(const std::string& path) {
    // Removes the name itself: where path is a link, the link goes and its target stays.
    return ::unlink(path.c_str()) == 0;
}

void removeFileAtOnce(const char* path) {
    ::unlink(path);
}

// Best effort: a folder that cannot be opened or synced is passed over without a report to the
// caller.
void syncFolder(const std::string& folder) {
    const int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd >= 0) {
        ::fsync(folderFd);
        ::close(folderFd);
    }
}

// The one place that knows how a finished file is moved into place, and what to do on a file
// system without the kernel's checked renames (EINVAL, ENOSYS, EOPNOTSUPP).
int moveFile(const char* from, const char* to, CommitMode mode) {
    // rename swaps the name in one step, so others see either the old file or the new one. It
    // works only within one file system, which is why the temporary file has to lie beside its
    // target.
    if (mode == CommitMode::Replace) return ::rename(from, to);
    const unsigned flags = mode == CommitMode::Exchange ? RENAME_EXCHANGE : RENAME_NOREPLACE;
    // The kernel checks the target and moves in one step.
    if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, flags) == 0) return 0;
    // Other errors, such as EEXIST under NoReplace, are the real answer and go back to the caller;
    // only these three lead to the fallbacks below.
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return -1;
    if (mode == CommitMode::Exchange) {
        // The old file cannot be kept aside: it is replaced.
        return ::rename(from, to) == 0 ? 1 : -1;
    }
    // A hard link fails the same way on an existing name, and the temporary name is then dropped.
    if (::link(from, to) != 0) return -1;
    ::unlink(from);
    return 0;
}

// Cuts at the last slash only, so "a//kick.rom" gives "a/", which still names the same folder;
// folderAsWritten is the one that trims it to "a".
std::string folderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string nameOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    // A path that ends in a slash gives an empty name.
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string folderAsWritten(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return {};
    std::size_t end = slash;
    while (end > 0 && path[end - 1] == '/')
        --end;
    // Reaching 0 means that only slashes stood before the name: "//kick.rom" gives "/", while the
    // empty result above is kept for a name without a folder.
    return end == 0 ? std::string("/") : path.substr(0, end);
}

std::string pathBeside(const std::string& path, std::string_view name) {
    const std::string folder = folderAsWritten(path);
    if (folder.empty()) return std::string(name);
    // Only the root comes back with its slash, so "/kick.rom" leads to "/rom.key" and not
    // "//rom.key".
    if (folder.back() == '/') return folder + std::string(name);
    return folder + "/" + std::string(name);
}

std::string resolveLinks(std::string path) {
    // Each pass replaces path by the target of one link. A chain of 39 links still resolves, the
    // 40th pass finding the file itself; with 40 links the passes run out and the result is empty.
    for (int depth = 0; depth < maxLinkDepth; ++depth) {
        struct stat status {};
        // A failed lstat also ends the walk, which is how a link to a file not yet created yields
        // that file's future path. Links among the folders of path are left for the system to
        // follow.
        if (::lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return path;
        char target[PATH_MAX];
        const ssize_t length = ::readlink(path.c_str(), target, sizeof target);
        // readlink cuts a long target short without an error and adds no terminator, so a
        // completely filled buffer counts as unreadable.
        if (length <= 0 || static_cast<std::size_t>(length) >= sizeof target) return {};
        const std::string_view link(target, static_cast<std::size_t>(length));
        // A relative link counts from the folder that holds it.
        path = link.front() == '/' || path.find('/') == std::string::npos
                   ? std::string(link)
                   : folderOf(path) + "/" + std::string(link);
    }
    return {};
}

std::uint64_t processId() {
    return static_cast<std::uint64_t>(::getpid());
}

}  // namespace vindle::platform
