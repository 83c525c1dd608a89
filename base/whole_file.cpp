// SPDX-License-Identifier: MIT
#include "base/whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <new>

namespace vindle {

namespace {

class Descriptor {
public:
    explicit Descriptor(int descriptor) : descriptor_(descriptor) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() {
        if (descriptor_ >= 0) ::close(descriptor_);
    }
    int get() const { return descriptor_; }

private:
    int descriptor_;
};

WholeFile failed(FileReadFailure failure, int systemError = 0, std::uint64_t size = 0) {
    WholeFile file;
    file.failure = failure;
    file.systemError = systemError;
    file.size = size;
    return file;
}

// A block device's capacity; 0 when it cannot be found.
std::uint64_t capacityOf(int descriptor) {
    const off_t end = ::lseek(descriptor, 0, SEEK_END);
    if (end > 0 && ::lseek(descriptor, 0, SEEK_SET) == 0) return static_cast<std::uint64_t>(end);
    return 0;
}

}  // namespace

WholeFile readWholeFile(const std::string& path, const FileLimits& limits) {
    return readWholeFile(FileAt{.path = path.c_str()}, limits);
}

WholeFile readWholeFile(const FileAt& place, const FileLimits& limits) {
    const bool held = place.folder != FileAt::noFolder;
    int opened;
    do {
        opened = ::openat(held ? place.folder : AT_FDCWD, held ? place.name : place.path,
                          O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    } while (opened < 0 && errno == EINTR);
    if (opened < 0) return failed(FileReadFailure::CannotOpen, errno);
    const Descriptor file(opened);
    struct stat status;
    if (::fstat(file.get(), &status) != 0) return failed(FileReadFailure::CannotExamine, errno);
    if (S_ISDIR(status.st_mode)) return failed(FileReadFailure::Folder);

    std::uint64_t size = 0;
    if (S_ISREG(status.st_mode)) {
        size = static_cast<std::uint64_t>(status.st_size);
    } else if (S_ISBLK(status.st_mode) && limits.blockDevices) {
        size = capacityOf(file.get());
    } else {
        return failed(FileReadFailure::NotAFile);
    }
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
    while (done < bytes.size()) {
        const ssize_t got = ::read(file.get(), bytes.data() + done, bytes.size() - done);
        if (got > 0) {
            done += static_cast<std::size_t>(got);
        } else if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && !waiting) {
            // The file was opened not to wait; a file system that refuses such a read (a
            // network or user-space one may) is read waiting, as any file is. Local files never
            // ask, so they cost no call for it.
            waiting = ::fcntl(file.get(), F_SETFL, 0) == 0;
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
