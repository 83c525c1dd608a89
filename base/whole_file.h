// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "base/image_file.h"

namespace vindle {

// Why a whole file could not be read.
enum class FileReadFailure {
    CannotOpen,     // no such file, no rights, a socket ...
    CannotExamine,  // opened, but its kind and size could not be asked
    Folder,
    NotAFile,       // a pipe, a character device, or a block device where none is read
    WrongSize,      // larger than the limit, or a size the reader does not take
    OutOfMemory,
    ReadError,      // a failed read, or a file cut short under the reader
};

// What a whole file's read gave: its bytes, or why there are none.
struct WholeFile {
    std::optional<ImageBytes> bytes;
    FileReadFailure failure = FileReadFailure::CannotOpen;
    int systemError = 0;     // the errno of a failed open, examination or read
    std::uint64_t size = 0;  // the length found, for a file of the wrong size

    bool succeeded() const { return bytes.has_value(); }
};

// Which files a read takes.
struct FileLimits {
    std::uint64_t maxSize = 0;
    // When given, only lengths it accepts are read (the three image sizes); asked before the
    // block is allocated.
    bool (*sizeFits)(std::uint64_t size) = nullptr;
    // A block device is read by its capacity, as an image dumped to a card may be.
    bool blockDevices = false;
};

// Reads the file at path whole, into one block, in one pass; the file is open only during the
// call. The name is looked up once and everything else is asked of the open file, which is opened
// without waiting: a pipe without a writer, or a device that waits for a carrier, is refused at
// once instead of hanging the read.
WholeFile readWholeFile(const std::string& path, const FileLimits& limits);
// The same for a file that may lie in a held folder (see FileAt).
WholeFile readWholeFile(const FileAt& file, const FileLimits& limits);
// The same for a file opened already, read from where it stands, its kind and size as its status
// says; it is closed before this returns.
WholeFile readWholeFile(OpenedFile file, const FileLimits& limits);

}  // namespace vindle
