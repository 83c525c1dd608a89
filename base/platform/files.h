// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The file calls of the system the programs run on, behind one set of functions with a POSIX and
// a Windows implementation side by side (platform/posix/, platform/windows/); the build compiles
// one of them. Paths are UTF-8 text on both; Windows is handed them as UTF-16. A call that fails
// leaves an errno value in errno on both systems, so that the programs explain it the same way.
namespace vindle::platform {

// An open file: a descriptor on POSIX systems, a handle on Windows.
using NativeFile = std::intptr_t;
inline constexpr NativeFile noFile = -1;

NativeFile standardInput();
NativeFile standardOutput();
NativeFile standardError();
bool isTerminal(NativeFile file);

enum class FileKind {
    Missing,
    Regular,
    Folder,
    Link,  // only where links are not followed
    BlockDevice,
    CharacterDevice,
    Pipe,
    Socket,
};

struct FileStatus {
    FileKind kind = FileKind::Missing;
    std::uint64_t size = 0;  // of a regular file
    // What a file that takes this one's place carries over: owner, group and rights where the
    // system has them.
    std::uint32_t owner = 0;
    std::uint32_t group = 0;
    std::uint32_t mode = 0;
};

enum class Links { Followed, NotFollowed };

// What is at path. False (errno ENOENT when nothing is there) when it cannot be asked.
bool pathStatus(const std::string& path, Links links, FileStatus& status);
// What the open file is.
bool fileStatus(NativeFile file, FileStatus& status);
// What the entry name in a folder that a walk holds open (FolderReader::hold) is.
bool statusIn(NativeFile folder, const char* name, Links links, FileStatus& status);

// Opens the file at path for reading without waiting: a pipe without a writer or a device that
// waits for a carrier opens at once (or fails) instead of hanging. noFile on failure.
NativeFile openToRead(const std::string& path);
// The same for the file name in a folder that a walk holds open (see openFolder): the name is
// looked up in that folder alone. With Links::NotFollowed a name that is a link fails (ELOOP).
NativeFile openToReadIn(NativeFile folder, const char* name, Links links);
// The bytes read, 0 at the end, -1 on failure (EAGAIN for a file opened not to wait that has
// nothing yet).
std::ptrdiff_t readSome(NativeFile file, void* data, std::size_t size);
// The same at a position, without moving the file's own.
std::ptrdiff_t readAt(NativeFile file, void* data, std::size_t size, std::uint64_t offset);
// From now on reads of the file wait as reads of any file do.
bool waitOnReads(NativeFile file);
// A block device's capacity, the read position left at its start; 0 when it cannot be found.
std::uint64_t deviceCapacity(NativeFile file);

// Opens a device or a named pipe for writing as it is, without waiting for a reader (a pipe
// nobody reads fails at once); once open, its writes wait as any do.
NativeFile openInPlace(const std::string& path);
// Creates a new file at path for writing, only if nothing is there (EEXIST), and not through a
// link; it gets the rights any new file gets.
NativeFile createNewFile(const std::string& path);
// Gives successor the owner, group and rights of the file old describes, as far as the writer may
// (an owner it cannot give away stays its own); false when the rights cannot be set.
bool takeOverAttributes(NativeFile successor, const FileStatus& old);
std::ptrdiff_t writeSome(NativeFile file, const void* data, std::size_t size);
// Puts the file's bytes on the disk.
bool syncFile(NativeFile file);
bool closeFile(NativeFile file);
bool removeFile(const std::string& path);
// removeFile for a signal's cleaning: no allocation and no lock, only the system's call.
void removeFileAtOnce(const char* path);
// Makes a folder's new entries durable, where the system needs it asked.
void syncFolder(const std::string& folder);

// How a finished file is moved over its target.
enum class CommitMode {
    Replace,    // over whatever is there
    NoReplace,  // fails with EEXIST when the target exists
    Exchange,   // the target must exist; its old file ends up under the temporary name
};
// Moves the finished file from over to, put on the disk before it returns. Returns 0, or -1 with
// errno set; an Exchange that the file system cannot do replaces the target instead and returns 1
// (its old file is gone).
int moveFile(const char* from, const char* to, CommitMode mode);

// The file that path names once its links are followed; the last one may point to a file that
// does not exist yet. Empty for a chain that does not end or a link that cannot be read.
std::string resolveLinks(std::string path);
// The folder that holds the file at path ("." for a name alone), and the file's name in it.
std::string folderOf(const std::string& path);
std::string nameOf(const std::string& path);
// The folder part of path as the user wrote it, without the separators that close it (a root
// keeps its own): "" for a name alone, "a" for "a//kick.rom", "/" for "/kick.rom". For what is
// shown and joined, where folderOf's "." would change the name the user reads.
std::string folderAsWritten(const std::string& path);
// The file called name in the folder that holds path, that folder spelled as path spells it:
// "rom.key" beside "kick.rom", "a/rom.key" beside "a/kick.rom".
std::string pathBeside(const std::string& path, std::string_view name);

// A number for this process, to seed names nobody else picks.
std::uint64_t processId();

}  // namespace vindle::platform
