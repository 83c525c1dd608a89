// SPDX-License-Identifier: MIT
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vindle {

// A failed write as the user is told of it: the message box caption and its text.
struct WriteFailure {
    std::string caption;
    std::string text;
};

// Replace: an existing file is replaced as a whole (the save dialog or --force has already said
// so). KeepExisting: an existing file is left alone and the write fails as an open failure, also
// when the file appears while the new one is being written.
enum class WriteMode { Replace, KeepExisting };

// Writes the parts in order as the whole content of the file at path, all or nothing: they go to
// a new file beside it, which is flushed to the disk and then renamed over path. On any failure
// that file is removed and path is exactly as it was: an old file keeps its bytes, and no file
// appears where there was none.
//
// - A new file gets the mode any new file gets (0666 less the umask); a replaced file's mode (and,
//   where allowed, its owner and group) carries over to its successor.
// - path a symbolic link: the file it points to is replaced (or created), the link stays.
// - path a device or a named pipe: written in place, there is no file to lose; a pipe without a
//   reader fails at once instead of waiting for one.
//
// Failures: the new file cannot be made (no such folder, no rights, a folder by that name, or an
// existing file under KeepExisting): "Can't open this file for write..."; a failed write, flush or
// rename: "Can't write data to...".
std::optional<WriteFailure> writeFileParts(const std::string& path,
                                           std::span<const std::string_view> parts,
                                           std::string_view caption, WriteMode mode);

// The same for a file of one buffer.
std::optional<WriteFailure> writeFileBytes(const std::string& path, std::string_view bytes,
                                           std::string_view caption, WriteMode mode);
std::optional<WriteFailure> writeFileBytes(const std::string& path,
                                           std::span<const std::uint8_t> bytes,
                                           std::string_view caption, WriteMode mode);

// The file system calls through which the writer puts bytes on the disk and commits the file. A
// test replaces one of them to make it fail at a chosen point (a full disk, a failing sync, a file
// that appears before the commit); the programs never change them.
struct OutputFileCalls {
    ssize_t (*write)(int fd, const void* data, std::size_t size);
    int (*fsync)(int fd);
    // Moves the finished file over its target; with noReplace it must fail with EEXIST when the
    // target exists.
    int (*commit)(const char* from, const char* to, bool noReplace);
};

// The calls in use; tests assign to them and restore the old ones afterwards.
OutputFileCalls& outputFileCalls();

}  // namespace vindle
