// SPDX-License-Identifier: MIT
#include "base/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <random>

#include "base/messages.h"

namespace vindle {

namespace {

// Link chains longer than this are taken for a loop, as the kernel does (ELOOP).
constexpr int maxLinkDepth = 40;
constexpr int maxNameAttempts = 100;
// The temporary name repeats at most this much of the target's name, so that it stays within the
// file system's limit for one name when the target's name is near it.
constexpr std::size_t maxNameStem = 200;

ssize_t systemWrite(int fd, const void* data, std::size_t size) {
    return ::write(fd, data, size);
}

int systemFsync(int fd) {
    return ::fsync(fd);
}

int systemCommit(const char* from, const char* to, bool noReplace) {
    if (!noReplace) return ::rename(from, to);
    // The kernel refuses the move if the target exists, checked and moved in one step. File
    // systems without that flag get a hard link, which fails the same way, and the temporary name
    // is then dropped.
    if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return -1;
    if (::link(from, to) != 0) return -1;
    ::unlink(from);
    return 0;
}

std::optional<WriteFailure> openFailure(std::string_view caption) {
    return WriteFailure{std::string(caption),
                        formatText("Can't open this file for write%s", suffixInUse)};
}

std::optional<WriteFailure> writeFailure(std::string_view caption) {
    return WriteFailure{std::string(caption),
                        formatText("Can't write data to%s", suffixDiskErrors)};
}

std::string folderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string nameOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The file that path names once its symbolic links are followed; the last one may point to a file
// that does not exist yet. Empty for a chain that does not end or a link that cannot be read.
std::string resolveLinks(std::string path) {
    for (int depth = 0; depth < maxLinkDepth; ++depth) {
        struct stat status {};
        if (::lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return path;
        char target[PATH_MAX];
        const ssize_t length = ::readlink(path.c_str(), target, sizeof target);
        if (length <= 0 || static_cast<std::size_t>(length) >= sizeof target) return {};
        const std::string_view link(target, static_cast<std::size_t>(length));
        // A relative link counts from the folder that holds it.
        path = link.front() == '/' || path.find('/') == std::string::npos
                   ? std::string(link)
                   : folderOf(path) + "/" + std::string(link);
    }
    return {};
}

// Every part in full, in order; a short write is continued until the disk refuses more.
bool writeAll(int fd, std::span<const std::string_view> parts) {
    for (std::string_view part : parts) {
        while (!part.empty()) {
            const ssize_t written = outputFileCalls().write(fd, part.data(), part.size());
            if (written < 0 && errno == EINTR) continue;
            if (written <= 0) return false;
            part.remove_prefix(static_cast<std::size_t>(written));
        }
    }
    return true;
}

// A device or a named pipe the user named: there is no file to keep, so the bytes go straight to
// it. Opened without waiting, so a pipe that nobody reads fails instead of hanging.
std::optional<WriteFailure> writeInPlace(const std::string& path,
                                         std::span<const std::string_view> parts,
                                         std::string_view caption) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return openFailure(caption);
    const int flags = ::fcntl(fd, F_GETFL);
    bool written = flags >= 0 && ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0;
    written = written && writeAll(fd, parts);
    if (::close(fd) != 0) written = false;
    return written ? std::nullopt : writeFailure(caption);
}

// A new file in folder with a name nobody else uses, created here and now (O_EXCL), with the
// mode a new file gets; its name goes to tempPath.
int createTemporary(const std::string& folder, const std::string& name, std::string& tempPath) {
    static thread_local std::mt19937_64 random(
        std::random_device{}() ^
        static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
        static_cast<std::uint64_t>(::getpid()));
    constexpr std::string_view letters =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    const std::string stem = folder + "/." + name.substr(0, maxNameStem) + ".";
    for (int attempt = 0; attempt < maxNameAttempts; ++attempt) {
        tempPath = stem;
        for (int k = 0; k < 6; ++k)
            tempPath += letters[random() % letters.size()];
        tempPath += ".tmp";
        const int fd =
            ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

}  // namespace

OutputFileCalls& outputFileCalls() {
    static OutputFileCalls calls{systemWrite, systemFsync, systemCommit};
    return calls;
}

std::optional<WriteFailure> writeFileParts(const std::string& path,
                                           std::span<const std::string_view> parts,
                                           std::string_view caption, WriteMode mode) {
    const bool keepExisting = mode == WriteMode::KeepExisting;
    // A name for a device or a pipe (/dev/stdout, /proc/self/fd/N among them) is opened as it is:
    // such links do not name a file in a folder.
    struct stat named {};
    if (::stat(path.c_str(), &named) == 0 && !S_ISREG(named.st_mode) && !S_ISDIR(named.st_mode)) {
        return keepExisting ? openFailure(caption) : writeInPlace(path, parts, caption);
    }
    const std::string target = resolveLinks(path);
    if (target.empty()) return openFailure(caption);

    struct stat old {};
    const bool exists = ::lstat(target.c_str(), &old) == 0;
    if (!exists && errno != ENOENT) return openFailure(caption);
    if (exists && (keepExisting || S_ISDIR(old.st_mode))) return openFailure(caption);
    if (exists && !S_ISREG(old.st_mode)) return writeInPlace(target, parts, caption);

    const std::string folder = folderOf(target);
    std::string tempPath;
    const int fd = createTemporary(folder, nameOf(target), tempPath);
    if (fd < 0) return openFailure(caption);

    bool written = true;
    if (exists) {
        // The successor takes the place of the old file in every way that can be carried over;
        // an owner that cannot be given away (not root) stays the writer's.
        if (::fchown(fd, old.st_uid, old.st_gid) != 0) {
            [[maybe_unused]] const int ignored = ::fchown(fd, static_cast<uid_t>(-1), old.st_gid);
        }
        written = ::fchmod(fd, old.st_mode & 07777) == 0;
    }
    // The bytes must be on the disk before the name points to them, or a crash right after the
    // rename could leave an empty file where the old one was.
    written = written && writeAll(fd, parts) && outputFileCalls().fsync(fd) == 0;
    if (::close(fd) != 0) written = false;
    if (!written) {
        ::unlink(tempPath.c_str());
        return writeFailure(caption);
    }
    if (outputFileCalls().commit(tempPath.c_str(), target.c_str(), keepExisting) != 0) {
        const int error = errno;
        ::unlink(tempPath.c_str());
        // A file that appeared under the name meanwhile is kept, like one that was there before.
        return keepExisting && error == EEXIST ? openFailure(caption) : writeFailure(caption);
    }
    // The new name itself is made durable too; the file is already in place, so a folder that
    // cannot be synced changes nothing for the caller.
    const int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd >= 0) {
        ::fsync(folderFd);
        ::close(folderFd);
    }
    return std::nullopt;
}

std::optional<WriteFailure> writeFileBytes(const std::string& path, std::string_view bytes,
                                           std::string_view caption, WriteMode mode) {
    const std::string_view parts[] = {bytes};
    return writeFileParts(path, parts, caption, mode);
}

std::optional<WriteFailure> writeFileBytes(const std::string& path,
                                           std::span<const std::uint8_t> bytes,
                                           std::string_view caption, WriteMode mode) {
    return writeFileBytes(path, {reinterpret_cast<const char*>(bytes.data()), bytes.size()},
                          caption, mode);
}

}  // namespace vindle
