// SPDX-License-Identifier: MIT
#include "base/image_file.h"

#include <filesystem>
#include <fstream>
#include <istream>
#include <new>

#if defined(__unix__) || defined(__APPLE__)
#include <sys/stat.h>

#include <cerrno>
#define VINDLE_POSIX_FILES 1
#endif

#include "base/messages.h"
#include "base/whole_file.h"

namespace vindle {

namespace {

Outcome<ImageBytes> openFailure() {
    return Outcome<ImageBytes>::failure(formatText("\nCan't open this file for read%s", suffixInUse),
                                        FailureKind::CannotOpen);
}

Outcome<ImageBytes> wrongSizeFailure() {
    return Outcome<ImageBytes>::failure(wrongSizeText, FailureKind::WrongSize);
}

Outcome<ImageBytes> allocationFailure() {
    return Outcome<ImageBytes>::failure(
        "\nCan't allocate memory.\nFree some memory (close programs).", FailureKind::OutOfMemory);
}

Outcome<ImageBytes> readFailure() {
    return Outcome<ImageBytes>::failure(formatText("\nCan't read data from%s", suffixDiskErrors),
                                        FailureKind::ReadError);
}

}  // namespace

Outcome<ImageBytes> readImageFile(const std::string& path) {
    ImageBytes block;
    return readImageFile(FileAt{.path = path.c_str()}, block);
}

Outcome<ImageBytes> readImageFile(const FileAt& file, ImageBytes& block) {
    const char* const path = file.path;
#if VINDLE_POSIX_FILES
    // Block devices are read by their capacity; pipes, sockets and character devices have no size
    // and fail the size test like an empty file.
    WholeFile read = readWholeFile(
        file, {.maxSize = imageSize1M, .sizeFits = isImageSize, .blockDevices = true}, block);
    if (read.succeeded()) return std::move(*read.bytes);
    switch (read.failure) {
        case FileReadFailure::CannotOpen: {
            // A socket cannot be opened at all; like a pipe it is no file of any size. The type
            // is asked only to choose the text.
            struct stat status;
            if (read.systemError == ENXIO && ::stat(path, &status) == 0 &&
                S_ISSOCK(status.st_mode)) {
                return wrongSizeFailure();
            }
            return openFailure();
        }
        case FileReadFailure::CannotExamine:
        case FileReadFailure::Folder:
            // A folder opens for reading here, but it is not a file to read.
            return openFailure();
        case FileReadFailure::NotAFile:
        case FileReadFailure::WrongSize:
            return wrongSizeFailure();
        case FileReadFailure::OutOfMemory:
            return allocationFailure();
        case FileReadFailure::ReadError:
            break;
    }
    return readFailure();
#else
    // A folder can be opened for reading on some platforms, but it is not a file to read.
    std::error_code error;
    if (std::filesystem::is_directory(path, error)) {
        return openFailure();
    }
    std::ifstream stream(path, std::ios::binary);
    if (!stream.is_open()) return openFailure();
    std::uint64_t fileSize = 0;
    if (stream.seekg(0, std::ios::end)) {
        const std::streamoff end = stream.tellg();
        if (end > 0) fileSize = static_cast<std::uint64_t>(end);
    }
    stream.clear();
    stream.seekg(0, std::ios::beg);
    block.clear();
    return readImageStream(stream, fileSize);
#endif
}

Outcome<ImageBytes> readImageStream(std::istream& stream, std::uint64_t fileSize) {
    if (!isImageSize(fileSize)) {
        return wrongSizeFailure();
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
