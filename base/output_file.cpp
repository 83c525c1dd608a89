// SPDX-License-Identifier: MIT
#include "base/output_file.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <random>

#include "base/failure_texts.h"
#include "base/platform/signals.h"

namespace vindle {

namespace {

constexpr int maxNameAttempts = 100;
// The temporary name repeats at most this much of the target's name, so that it stays within the
// file system's limit for one name when the target's name is near it.
constexpr std::size_t maxNameStem = 200;

std::optional<WriteFailure> openFailure(std::string_view caption, int error = errno) {
    return WriteFailure{std::string(caption),
                        cannotOpenForWriteText(), error};
}

std::optional<WriteFailure> writeFailure(std::string_view caption, int error = errno) {
    return WriteFailure{std::string(caption),
                        writeFailureText(), error};
}

using platform::FileKind;
using platform::FileStatus;
using platform::folderOf;
using platform::nameOf;

// Every part in full, in order; a short write is continued until the disk refuses more.
bool writeAll(NativeFile fd, std::span<const std::string_view> parts) {
    for (std::string_view part : parts) {
        while (!part.empty()) {
            const std::ptrdiff_t written = outputFileCalls().write(fd, part.data(), part.size());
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
    const NativeFile fd = platform::openInPlace(path);
    if (fd == platform::noFile) return openFailure(caption);
    bool written = writeAll(fd, parts);
    int error = written ? 0 : errno;
    if (!platform::closeFile(fd) && written) {
        written = false;
        error = errno;
    }
    return written ? std::nullopt : writeFailure(caption, error);
}

// The temporary files that exist right now, for the signal handler: it may only read plain memory
// and remove files. A slot is claimed (Filling), its name copied, then published (Held); the
// handler unlinks the Held ones. The writers run on one thread, so a few slots are plenty; a name
// that finds no slot is simply not removed on a signal.
enum SlotState : int { Free, Filling, Held };
struct TemporarySlot {
    std::atomic<int> state{Free};
    char path[4096] = {};
};
TemporarySlot temporarySlots[16];
static_assert(std::atomic<int>::is_always_lock_free);

void holdTemporary(const std::string& path) {
    if (path.size() >= sizeof(TemporarySlot::path)) return;
    for (TemporarySlot& slot : temporarySlots) {
        int expected = Free;
        if (!slot.state.compare_exchange_strong(expected, Filling)) continue;
        std::memcpy(slot.path, path.c_str(), path.size() + 1);
        slot.state.store(Held);
        return;
    }
}

// The writer is done with the name: moved into place, or removed.
void releaseTemporary(const std::string& path) {
    if (path.empty()) return;
    for (TemporarySlot& slot : temporarySlots) {
        if (slot.state.load() == Held && path == slot.path) slot.state.store(Free);
    }
}

void removeHeldTemporaries() {
    for (TemporarySlot& slot : temporarySlots) {
        if (slot.state.load() == Held) platform::removeFileAtOnce(slot.path);
    }
}

// A new file in folder with a name nobody else uses, created here and now (O_EXCL), with the
// mode a new file gets; its name goes to tempPath.
NativeFile createTemporary(const std::string& folder, const std::string& name,
                           std::string& tempPath) {
    static thread_local std::mt19937_64 random(
        std::random_device{}() ^
        static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
        platform::processId());
    constexpr std::string_view letters =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    const std::string stem = folder + "/." + name.substr(0, maxNameStem) + ".";
    for (int attempt = 0; attempt < maxNameAttempts; ++attempt) {
        tempPath = stem;
        for (int k = 0; k < 6; ++k)
            tempPath += letters[random() % letters.size()];
        tempPath += ".tmp";
        const NativeFile fd = platform::createNewFile(tempPath);
        if (fd != platform::noFile) holdTemporary(tempPath);
        if (fd != platform::noFile || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return platform::noFile;
}

}  // namespace

OutputFileCalls& outputFileCalls() {
    static OutputFileCalls calls{platform::writeSome, platform::syncFile, platform::moveFile};
    return calls;
}

namespace {

// A file written whole beside its target under a temporary name, not yet in place.
struct Staged {
    std::string target;
    std::string folder;
    std::string temporary;
    bool replaces = false;
};

// Everything a write does before the commit, for a target that is (or will be) a regular file:
// inPlace is set instead when the target is a device or a pipe, which is written in place.
std::optional<WriteFailure> stage(const std::string& path, std::span<const std::string_view> parts,
                                  std::string_view caption, WriteMode mode, Staged& staged,
                                  bool& inPlace) {
    inPlace = false;
    const bool keepExisting = mode == WriteMode::KeepExisting;
    // A name for a device or a pipe (/dev/stdout, /proc/self/fd/N among them) is opened as it is:
    // such links do not name a file in a folder.
    FileStatus named;
    if (platform::pathStatus(path, platform::Links::Followed, named) &&
        named.kind != FileKind::Regular && named.kind != FileKind::Folder) {
        if (keepExisting) return openFailure(caption);
        inPlace = true;
        staged.target = path;
        return std::nullopt;
    }
    std::string target = platform::resolveLinks(path);
    if (target.empty()) return openFailure(caption);

    FileStatus old;
    const bool exists = platform::pathStatus(target, platform::Links::NotFollowed, old);
    if (!exists && errno != ENOENT) return openFailure(caption);
    if (exists && (keepExisting || old.kind == FileKind::Folder)) return openFailure(caption);
    if (exists && old.kind != FileKind::Regular) {
        inPlace = true;
        staged.target = target;
        return std::nullopt;
    }

    std::string folder = folderOf(target);
    std::string tempPath;
    const NativeFile fd = createTemporary(folder, nameOf(target), tempPath);
    if (fd == platform::noFile) return openFailure(caption);

    bool written = true;
    if (exists) {
        // The successor takes the place of the old file in every way that can be carried over;
        // an owner that cannot be given away (not root) stays the writer's.
        written = platform::takeOverAttributes(fd, old);
    }
    // The bytes must be on the disk before the name points to them, or a crash right after the
    // rename could leave an empty file where the old one was.
    written = written && writeAll(fd, parts) && outputFileCalls().fsync(fd);
    int error = written ? 0 : errno;
    if (!platform::closeFile(fd) && written) {
        written = false;
        error = errno;
    }
    if (!written) {
        platform::removeFile(tempPath);
        releaseTemporary(tempPath);
        return writeFailure(caption, error);
    }
    // Moved, not copied: nothing here may fail (no allocation) while the new file exists and the
    // caller does not yet know its name.
    staged.target = std::move(target);
    staged.folder = std::move(folder);
    staged.temporary = std::move(tempPath);
    staged.replaces = exists;
    return std::nullopt;
}

}  // namespace

std::optional<WriteFailure> writeFileParts(const std::string& path,
                                           std::span<const std::string_view> parts,
                                           std::string_view caption, WriteMode mode) {
    const bool keepExisting = mode == WriteMode::KeepExisting;
    Staged staged;
    bool inPlace = false;
    if (std::optional<WriteFailure> failure = stage(path, parts, caption, mode, staged, inPlace)) {
        return failure;
    }
    if (inPlace) return writeInPlace(staged.target, parts, caption);
    const CommitMode commitMode = keepExisting ? CommitMode::NoReplace : CommitMode::Replace;
    const int committed =
        outputFileCalls().commit(staged.temporary.c_str(), staged.target.c_str(), commitMode);
    if (committed < 0) {
        const int error = errno;
        platform::removeFile(staged.temporary);
        releaseTemporary(staged.temporary);
        // A file that appeared under the name meanwhile is kept, like one that was there before.
        return keepExisting && error == EEXIST ? openFailure(caption, error)
                                               : writeFailure(caption, error);
    }
    releaseTemporary(staged.temporary);
    // The new name itself is made durable too.
    platform::syncFolder(staged.folder);
    return std::nullopt;
}

std::optional<WriteFailure> StagedFiles::add(const std::string& path,
                                             std::span<const std::uint8_t> bytes,
                                             std::string_view caption, WriteMode mode) {
    const std::string_view parts[] = {
        std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())};
    // Room for the file before it exists, so that keeping its name cannot fail.
    files_.reserve(files_.size() + 1);
    Staged staged;
    bool inPlace = false;
    if (std::optional<WriteFailure> failure = stage(path, parts, caption, mode, staged, inPlace)) {
        return failure;
    }
    // A device cannot be put in place with the others, nor put back.
    if (inPlace) return openFailure(caption);
    files_.push_back({std::move(staged.target), std::move(staged.folder), std::move(staged.temporary),
                      staged.replaces});
    return std::nullopt;
}

std::optional<StagedFiles::CommitFailure> StagedFiles::commit() {
    // Whether the move of file k kept its old file under the temporary name, to be put back.
    std::vector<bool> kept(files_.size(), false);
    for (std::size_t k = 0; k < files_.size(); ++k) {
        File& file = files_[k];
        const CommitMode mode = file.replaces ? CommitMode::Exchange : CommitMode::NoReplace;
        const int moved = outputFileCalls().commit(file.staged.c_str(), file.target.c_str(), mode);
        if (moved >= 0) {
            kept[k] = file.replaces && moved == 0;
            if (file.replaces && moved == 1) {
                releaseTemporary(file.staged);
                file.staged.clear();
            }
            continue;
        }
        const int error = errno;
        // Those before are undone with the file system's own call: the commit failed, the
        // undoing must not.
        for (std::size_t j = k; j-- > 0;) {
            File& done = files_[j];
            if (kept[j]) {
                platform::moveFile(done.staged.c_str(), done.target.c_str(), CommitMode::Exchange);
            } else if (!done.replaces) {
                platform::removeFile(done.target);
                releaseTemporary(done.staged);
                done.staged.clear();
            }
        }
        discard();
        return CommitFailure{k, error};
    }
    // The temporary names of replaced targets now hold the old files.
    for (File& file : files_) {
        if (file.replaces && !file.staged.empty()) platform::removeFile(file.staged);
        releaseTemporary(file.staged);
        platform::syncFolder(file.folder);
    }
    files_.clear();
    return std::nullopt;
}

void StagedFiles::discard() {
    for (const File& file : files_) {
        if (!file.staged.empty()) platform::removeFile(file.staged);
        releaseTemporary(file.staged);
    }
    files_.clear();
}

void removeTemporariesOnSignals() {
    platform::cleanBeforeTermination(removeHeldTemporaries);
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
