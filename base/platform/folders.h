// SPDX-License-Identifier: MIT
#pragma once

#include <string>

#include "base/platform/files.h"

namespace vindle::platform {

// A folder read entry by entry, with each entry's kind as the folder gives it, so that a walk
// looks at a file itself only where it must. On POSIX systems the folder is read through a
// descriptor (opened by its name in its parent where the parent is held open); on Windows by its
// path (FindFirstFileW, FindNextFileW).
class FolderReader {
public:
    FolderReader() = default;
    FolderReader(const FolderReader&) = delete;
    FolderReader& operator=(const FolderReader&) = delete;
    ~FolderReader();

    // Opens the folder at path, or by name in parent where parent is a folder held open (noFile:
    // by path). A link to a folder is entered only when enterLink. False, errno set, when it
    // cannot be opened.
    bool open(const std::string& path, NativeFile parent, const char* name, bool enterLink);
    // Keeps the open folder for the files found in it, to be opened by their names in it
    // (openToReadIn) after this reading has ended; the caller closes it (closeFile). noFile where
    // it cannot be kept (no descriptors left; always on Windows, whose walk opens files by path).
    NativeFile hold();
    // Begins the reading; false, errno set, when the folder cannot be read.
    bool start();
    // The next entry's name (never "." or ".."), valid until the next call; nullptr at the end
    // (errno 0) or on a failure (errno set). kind is Missing where the folder does not say.
    const char* next(FileKind& kind);
    // What the entry called name in this folder is.
    bool entryStatus(const char* name, Links links, FileStatus& status);

private:
    NativeFile folder_ = noFile;  // opened, not yet reading
    void* reading_ = nullptr;     // the system's reading of it
    std::string path_;
    std::string name_;            // of the entry last given, where the system does not keep it
    FileStatus entry_;            // of that entry, where its reading told it
};

}  // namespace vindle::platform
