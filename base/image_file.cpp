// SPDX-License-Identifier: MIT
#include "base/image_file.h"

#include <filesystem>
#include <fstream>
#include <istream>
#include <new>

#if defined(__unix__) || defined(__APPLE__)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#define VINDLE_POSIX_FILES 1
#endif

#include "base/messages.h"

namespace vindle {

namespace {

std::string openFailure() {
    return formatText("\nCan't open this file for read%s", suffixInUse);
}

Outcome<ImageBytes> allocationFailure() {
    return Outcome<ImageBytes>::failure(
        "\nCan't allocate memory.\nFree some memory (close programs).");
}

Outcome<ImageBytes> readFailure() {
    return Outcome<ImageBytes>::failure(formatText("\nCan't read data from%s", suffixDiskErrors));
}

#if VINDLE_POSIX_FILES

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

// The length of what the descriptor reads: a regular file's size, a block device's capacity. Pipes,
// sockets and character devices have none and fail the size test like an empty file.
std::uint64_t readableLength(int descriptor, const struct stat& status) {
    if (S_ISREG(status.st_mode)) return static_cast<std::uint64_t>(status.st_size);
    if (S_ISBLK(status.st_mode)) {
        const off_t end = ::lseek(descriptor, 0, SEEK_END);
        if (end > 0 && ::lseek(descriptor, 0, SEEK_SET) == 0)
            return static_cast<std::uint64_t>(end);
    }
    return 0;
}

#endif

}  // namespace

Outcome<ImageBytes> readImageFile(const std::string& path) {
#if VINDLE_POSIX_FILES
    // The name is looked up once. Opened without waiting: a pipe with no writer, or a device that
    // waits for a carrier, opens at once, and everything about the file is then asked of the open
    // descriptor, so nothing swapped in under the same name can make the read wait for ever.
    int opened;
    do {
        opened = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    } while (opened < 0 && errno == EINTR);
    if (opened < 0) {
        // A socket cannot be opened at all; like a pipe it is no file of any size. The type is
        // asked only to choose the text.
        struct stat status;
        if (errno == ENXIO && ::stat(path.c_str(), &status) == 0 && S_ISSOCK(status.st_mode)) {
            return Outcome<ImageBytes>::failure(wrongSizeText);
        }
        return Outcome<ImageBytes>::failure(openFailure());
    }
    const Descriptor file(opened);
    struct stat status;
    if (::fstat(file.get(), &status) != 0) return Outcome<ImageBytes>::failure(openFailure());
    // A folder opens for reading here, but it is not a file to read.
    if (S_ISDIR(status.st_mode)) return Outcome<ImageBytes>::failure(openFailure());
    const std::uint64_t fileSize = readableLength(file.get(), status);
    if (!isImageSize(fileSize)) return Outcome<ImageBytes>::failure(wrongSizeText);

    ImageBytes bytes;
    try {
        bytes.resizeForOverwrite(static_cast<std::size_t>(fileSize));
    } catch (const std::bad_alloc&) {
        return allocationFailure();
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
            if (!waiting) return readFailure();
        } else if (got == 0 || errno != EINTR) {
            return readFailure();  // cut short under us, or a failed read
        }
    }
    return bytes;
#else
    // A folder can be opened for reading on some platforms, but it is not a file to read.
    std::error_code error;
    if (std::filesystem::is_directory(path, error)) {
        return Outcome<ImageBytes>::failure(openFailure());
    }
    std::ifstream stream(path, std::ios::binary);
    if (!stream.is_open()) return Outcome<ImageBytes>::failure(openFailure());
    std::uint64_t fileSize = 0;
    if (stream.seekg(0, std::ios::end)) {
        const std::streamoff end = stream.tellg();
        if (end > 0) fileSize = static_cast<std::uint64_t>(end);
    }
    stream.clear();
    stream.seekg(0, std::ios::beg);
    return readImageStream(stream, fileSize);
#endif
}

Outcome<ImageBytes> readImageStream(std::istream& stream, std::uint64_t fileSize) {
    if (!isImageSize(fileSize)) {
        return Outcome<ImageBytes>::failure(wrongSizeText);
    }
    ImageBytes bytes;
    try {
        bytes.resizeForOverwrite(static_cast<std::size_t>(fileSize));
    } catch (const std::bad_alloc&) {
        return allocationFailure();
    }
    stream.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (static_cast<std::uint64_t>(stream.gcount()) != fileSize) return readFailure();
    return bytes;
}

}  // namespace vindle
