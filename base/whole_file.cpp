// SPDX-License-Identifier: MIT
#include "base/whole_file.h"

#include <cerrno>
#include <new>

#include "base/platform/files.h"

namespace vindle {

namespace {

// Reads a file whole into one block of memory, or tells why it could not. The overload for a path
// wraps it in a FileAt; the one for a FileAt opens the file and asks its status; the one for an
// OpenedFile checks kind and size, then reads. Each refusal goes through failed, which leaves
// bytes unset, so that succeeded() is false.
WholeFile failed(FileReadFailure failure, int systemError = 0, std::uint64_t size = 0) {
    WholeFile file;
    file.failure = failure;
    file.systemError = systemError;
    file.size = size;
    return file;
}

}  // namespace

WholeFile readWholeFile(const std::string& path, const FileLimits& limits) {
    return readWholeFile(FileAt{.path = path.c_str()}, limits);
}

WholeFile readWholeFile(const FileAt& place, const FileLimits& limits) {
    const bool held = place.folder != FileAt::noFolder;
    const platform::NativeFile opened =
        held ? platform::openToReadIn(place.folder, place.name, platform::Links::Followed)
             : platform::openToRead(place.path);
    if (opened == platform::noFile) return failed(FileReadFailure::CannotOpen, errno);
    platform::FileStatus status;
    if (!platform::fileStatus(opened, status)) {
        // Kept before the close, which may set errno itself.
        const int error = errno;
        platform::closeFile(opened);
        return failed(FileReadFailure::CannotExamine, error);
    }
    return readWholeFile(OpenedFile(opened, status), limits);
}

WholeFile readWholeFile(OpenedFile opened, const FileLimits& limits) {
    const platform::NativeFile file = opened.get();
    const platform::FileStatus& status = opened.status();
    if (status.kind == platform::FileKind::Folder) return failed(FileReadFailure::Folder);

    std::uint64_t size = 0;
    if (status.kind == platform::FileKind::Regular) {
        size = status.size;
    } else if (status.kind == platform::FileKind::BlockDevice && limits.blockDevices) {
        size = platform::deviceCapacity(file);
    } else {
        return failed(FileReadFailure::NotAFile);
    }
    // Asked before the size is cast and the block allocated, so a refused length costs no memory.
    // With the default maxSize of 0 only an empty file fits.
    const bool fits = size <= limits.maxSize && (!limits.sizeFits || limits.sizeFits(size));
    if (!fits) return failed(FileReadFailure::WrongSize, 0, size);

    ImageBytes bytes;
    try {
        bytes.resizeForOverwrite(static_cast<std::size_t>(size));
    } catch (const std::bad_alloc&) {
        return failed(FileReadFailure::OutOfMemory, 0, size);
    }
    std::size_t done = 0;
    bool waiting = false;
    // A read may give less than asked: of 0x80000 bytes, a first read of 0x60000 leaves 0x20000 to
    // ask for at that offset. An empty file skips the loop and succeeds.
    while (done < bytes.size()) {
        const std::ptrdiff_t got =
            platform::readSome(file, bytes.data() + done, bytes.size() - done);
        // An interrupted read (EINTR) matches no branch and is simply tried again. Once waiting is
        // set, another EAGAIN counts as a ReadError, so the loop cannot spin on it.
        if (got > 0) {
            done += static_cast<std::size_t>(got);
        } else if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && !waiting) {
            // The file was opened not to wait; a file system that refuses such a read (a
            // network or user-space one may) is read waiting, as any file is. Local files never
            // ask, so they cost no call for it.
            waiting = platform::waitOnReads(file);
            if (!waiting) return failed(FileReadFailure::ReadError, errno, size);
        } else if (got == 0 || errno != EINTR) {
            // Cut short under us, or a failed read.
            return failed(FileReadFailure::ReadError, got == 0 ? 0 : errno, size);
        }
    }
    WholeFile whole;
    whole.bytes = std::move(bytes);
    whole.size = size;
    return whole;
}

}  // namespace vindle
