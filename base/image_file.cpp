// SPDX-License-Identifier: MIT
#include "base/image_file.h"

#include <filesystem>
#include <fstream>
#include <istream>
#include <new>

#include "base/messages.h"

namespace vindle {

namespace {

std::string openFailure() {
    return formatText("\nCan't open this file for read%s", suffixInUse);
}

}  // namespace

Outcome<ImageBytes> readImageFile(const std::string& path) {
    // A folder can be opened for reading on this platform, but it is not a file to read. A pipe
    // or socket has no size, and opening a pipe would wait for a writer: refuse it unopened.
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    if (std::filesystem::is_directory(status)) return Outcome<ImageBytes>::failure(openFailure());
    if (std::filesystem::is_fifo(status) || std::filesystem::is_socket(status)) {
        return Outcome<ImageBytes>::failure(wrongSizeText);
    }

    std::ifstream stream(path, std::ios::binary);
    if (!stream.is_open()) return Outcome<ImageBytes>::failure(openFailure());

    // Devices and pipes have no length to seek to; they fail the size test like an empty file.
    std::uint64_t fileSize = 0;
    if (stream.seekg(0, std::ios::end)) {
        const std::streamoff end = stream.tellg();
        if (end > 0) fileSize = static_cast<std::uint64_t>(end);
    }
    stream.clear();
    stream.seekg(0, std::ios::beg);
    return readImageStream(stream, fileSize);
}

Outcome<ImageBytes> readImageStream(std::istream& stream, std::uint64_t fileSize) {
    if (!isImageSize(fileSize)) {
        return Outcome<ImageBytes>::failure(wrongSizeText);
    }
    ImageBytes bytes;
    try {
        bytes.resize(static_cast<std::size_t>(fileSize));
    } catch (const std::bad_alloc&) {
        return Outcome<ImageBytes>::failure(
            "\nCan't allocate memory.\nFree some memory (close programs).");
    }
    stream.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (static_cast<std::uint64_t>(stream.gcount()) != fileSize) {
        return Outcome<ImageBytes>::failure(
            formatText("\nCan't read data from%s", suffixDiskErrors));
    }
    return bytes;
}

}  // namespace vindle
