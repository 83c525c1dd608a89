// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/platform/files.h"

namespace vindle {

// A failed write as the user is told of it: the message box caption and its text.
struct WriteFailure {
    std::string caption;
    std::string text;
    // The errno behind it, 0 where there is none; the window shows the text alone, the command
    // lines add the system's reason.
    int systemError = 0;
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

// Several files that belong together (the hi and lo halves of a pair) written all or none. Each is
// written whole beside its target as writeFileParts writes one file, and stays there under its
// temporary name, where the caller may read it back; commit then moves every one over its target,
// and when one cannot be moved, those moved before are put back: a replaced file gets its old
// bytes again, a new one is removed. Whatever is not committed is removed with the set.
class StagedFiles {
public:
    StagedFiles() = default;
    StagedFiles(const StagedFiles&) = delete;
    StagedFiles& operator=(const StagedFiles&) = delete;
    ~StagedFiles() { discard(); }

    // Writes bytes as the next file of the set, for path (its links followed as writeFileParts
    // follows them). Fails as writeFileParts does; a device or a pipe cannot be part of a set and
    // fails as an open failure.
    std::optional<WriteFailure> add(const std::string& path, std::span<const std::uint8_t> bytes,
                                    std::string_view caption, WriteMode mode);

    std::size_t size() const { return files_.size(); }
    // Where file k lies until the commit.
    const std::string& stagedPath(std::size_t k) const { return files_[k].staged; }

    // Which file could not be moved into place, and the errno of the move (EEXIST: a file of
    // that name appeared where none was).
    struct CommitFailure {
        std::size_t index = 0;
        int error = 0;
    };
    std::optional<CommitFailure> commit();

    // Removes every staged file that was not committed.
    void discard();

private:
    struct File {
        std::string target;
        std::string folder;
        std::string staged;
        bool replaces = false;  // the target existed: it is exchanged, so the move can be undone
    };
    std::vector<File> files_;
};

// Ends the program on SIGINT, SIGTERM, SIGHUP and SIGQUIT as those signals do (on Windows: on
// Ctrl+C, Ctrl+Break and the console's closing), but first removes
// every file the writer has begun beside its target and not yet put in place or removed, so that an
// interrupted write leaves neither its target changed nor a hidden ".NAME.XXXXXX.tmp" behind. A
// signal the program was started with ignored (nohup) stays ignored. Only SIGKILL (and a crash of
// the machine) can still leave such a file. For the programs' entry points.
void removeTemporariesOnSignals();

using platform::CommitMode;
using platform::NativeFile;

// The file system calls through which the writer puts bytes on the disk and commits the file. A
// test replaces one of them to make it fail at a chosen point (a full disk, a failing sync, a file
// that appears before the commit); the programs never change them.
struct OutputFileCalls {
    // As platform::writeSome: the bytes written, or -1 with errno set.
    std::ptrdiff_t (*write)(NativeFile file, const void* data, std::size_t size);
    // As platform::syncFile.
    bool (*fsync)(NativeFile file);
    // Moves the finished file over its target. Returns 0, or -1 with errno set; an Exchange that
    // the file system cannot do replaces the target instead and returns 1 (its old file is gone).
    int (*commit)(const char* from, const char* to, CommitMode mode);
};

// The calls in use; tests assign to them and restore the old ones afterwards.
OutputFileCalls& outputFileCalls();

}  // namespace vindle
