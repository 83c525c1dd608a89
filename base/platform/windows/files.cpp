// SPDX-License-Identifier: MIT
#include "base/platform/files.h"

#include <cerrno>
#include <string>

#include "base/platform/windows/system_text.h"

namespace vindle::platform {

namespace {

HANDLE handleOf(NativeFile file) {
    return reinterpret_cast<HANDLE>(file);
}

NativeFile nativeOf(HANDLE handle) {
    return handle == INVALID_HANDLE_VALUE ? noFile : reinterpret_cast<NativeFile>(handle);
}

// One call moves at most this much, well within a DWORD.
constexpr std::size_t maxTransfer = std::size_t{1} << 30;

DWORD transferSize(std::size_t size) {
    return static_cast<DWORD>(size < maxTransfer ? size : maxTransfer);
}

bool isSeparator(char c) {
    return c == '/' || c == '\\';
}

std::size_t lastSeparator(const std::string& path) {
    return path.find_last_of("/\\");
}

// Where the folder part of a path starts being a folder of its own: past "C:" and past the
// root's separator.
std::size_t rootLength(const std::string& path) {
    std::size_t length = 0;
    if (path.size() >= 2 && path[1] == ':') length = 2;
    if (path.size() > length && isSeparator(path[length])) ++length;
    return length;
}

// The longest name of a file or folder that Windows file systems take, in UTF-16 units.
constexpr std::size_t longestName = 255;

// A failed look-up of path. Windows says that a name longer than its file systems take is not
// found, where a POSIX system says ENAMETOOLONG; the programs tell the user which it was.
bool failedOnPath(const std::wstring& path) {
    failedWithLastError();
    if (errno != ENOENT) return false;
    std::size_t length = 0;
    for (const wchar_t c : path) {
        length = c == L'/' || c == L'\\' ? 0 : length + 1;
        if (length > longestName) {
            errno = ENAMETOOLONG;
            break;
        }
    }
    return false;
}

// A folder, or a regular file and its size, from what the system says of it.
void setKindAndSize(DWORD attributes, DWORD sizeHigh, DWORD sizeLow, FileStatus& status) {
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
        status.kind = FileKind::Folder;
    } else {
        status.kind = FileKind::Regular;
        status.size = (static_cast<std::uint64_t>(sizeHigh) << 32) | sizeLow;
    }
}

}  // namespace

NativeFile standardInput() {
    return nativeOf(::GetStdHandle(STD_INPUT_HANDLE));
}

NativeFile standardOutput() {
    return nativeOf(::GetStdHandle(STD_OUTPUT_HANDLE));
}

NativeFile standardError() {
    return nativeOf(::GetStdHandle(STD_ERROR_HANDLE));
}

bool isTerminal(NativeFile file) {
    DWORD mode = 0;
    return file != noFile && ::GetConsoleMode(handleOf(file), &mode) != 0;
}

// Windows has no owner or rights to carry over in this sense, and the links of its file systems
// are followed by every call used here: a path is a folder or a file.
bool pathStatus(const std::string& path, Links, FileStatus& status) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    const std::wstring wide = wideText(path);
    if (!::GetFileAttributesExW(wide.c_str(), GetFileExInfoStandard, &data)) {
        return failedOnPath(wide);
    }
    status = {};
    setKindAndSize(data.dwFileAttributes, data.nFileSizeHigh, data.nFileSizeLow, status);
    return true;
}

bool fileStatus(NativeFile file, FileStatus& status) {
    status = {};
    switch (::GetFileType(handleOf(file))) {
        case FILE_TYPE_CHAR:
            status.kind = FileKind::CharacterDevice;
            return true;
        case FILE_TYPE_PIPE:
            status.kind = FileKind::Pipe;
            return true;
        case FILE_TYPE_DISK:
            break;
        default:
            if (::GetLastError() != NO_ERROR) return failedWithLastError();
            status.kind = FileKind::CharacterDevice;
            return true;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(handleOf(file), &info)) return failedWithLastError();
    setKindAndSize(info.dwFileAttributes, info.nFileSizeHigh, info.nFileSizeLow, status);
    return true;
}

NativeFile openToRead(const std::string& path) {
    // Folders open too (backup semantics), so that the reader can say it was handed a folder.
    const std::wstring wide = wideText(path);
    const HANDLE file = ::CreateFileW(wide.c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_SEQUENTIAL_SCAN,
                                      nullptr);
    if (file == INVALID_HANDLE_VALUE) failedOnPath(wide);
    return nativeOf(file);
}

// The walk holds no folders open on Windows: every file is opened by its path.
bool statusIn(NativeFile, const char*, Links, FileStatus&) {
    errno = EBADF;
    return false;
}

NativeFile openToReadIn(NativeFile, const char*, Links) {
    errno = EBADF;
    return noFile;
}

std::ptrdiff_t readSome(NativeFile file, void* data, std::size_t size) {
    DWORD got = 0;
    if (!::ReadFile(handleOf(file), data, transferSize(size), &got, nullptr)) {
        // A pipe whose writer has gone has ended, as a POSIX pipe ends.
        if (::GetLastError() == ERROR_BROKEN_PIPE) return 0;
        failedWithLastError();
        return -1;
    }
    return static_cast<std::ptrdiff_t>(got);
}

std::ptrdiff_t readAt(NativeFile file, void* data, std::size_t size, std::uint64_t offset) {
    LARGE_INTEGER here{};
    const LARGE_INTEGER none{};
    if (!::SetFilePointerEx(handleOf(file), none, &here, FILE_CURRENT)) {
        failedWithLastError();
        return -1;
    }
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD got = 0;
    const bool read = ::ReadFile(handleOf(file), data, transferSize(size), &got, &at) != 0;
    const bool endOfFile = !read && ::GetLastError() == ERROR_HANDLE_EOF;
    if (!read && !endOfFile) failedWithLastError();
    ::SetFilePointerEx(handleOf(file), here, nullptr, FILE_BEGIN);
    if (endOfFile) return 0;
    return read ? static_cast<std::ptrdiff_t>(got) : -1;
}

bool waitOnReads(NativeFile) {
    return true;
}

std::uint64_t deviceCapacity(NativeFile) {
    return 0;
}

NativeFile openInPlace(const std::string& path) {
    const HANDLE file =
        ::CreateFileW(wideText(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) failedWithLastError();
    return nativeOf(file);
}

NativeFile createNewFile(const std::string& path) {
    // Others may read it and remove it, so that a signal's cleaning can take it away while it is
    // still open.
    const HANDLE file = ::CreateFileW(wideText(path).c_str(), GENERIC_WRITE,
                                      FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) failedWithLastError();
    return nativeOf(file);
}

bool takeOverAttributes(NativeFile, const FileStatus&) {
    return true;
}

std::ptrdiff_t writeSome(NativeFile file, const void* data, std::size_t size) {
    DWORD written = 0;
    if (!::WriteFile(handleOf(file), data, transferSize(size), &written, nullptr)) {
        failedWithLastError();
        return -1;
    }
    return static_cast<std::ptrdiff_t>(written);
}

bool syncFile(NativeFile file) {
    return ::FlushFileBuffers(handleOf(file)) != 0 || failedWithLastError();
}

bool closeFile(NativeFile file) {
    return ::CloseHandle(handleOf(file)) != 0 || failedWithLastError();
}

bool removeFile(const std::string& path) {
    return ::DeleteFileW(wideText(path).c_str()) != 0 || failedWithLastError();
}

void removeFileAtOnce(const char* path) {
    wchar_t wide[MAX_PATH * 4];
    const int length =
        ::MultiByteToWideChar(CP_UTF8, 0, path, -1, wide, static_cast<int>(std::size(wide)));
    if (length > 0) ::DeleteFileW(wide);
}

// The moves are made with write-through, which puts the folder's new entry on the disk too.
void syncFolder(const std::string&) {}

namespace {

// A name for the target's old file while the system replaces the target: the temporary name with
// ".old" (and a number, should that be taken) after it, in the same folder and so on the same
// volume. It is made here as an empty file of this run's own, so that no file that was there
// before is ever taken; the system then replaces it with the old file.
std::wstring reservedBackupName(const std::wstring& source) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::wstring name = source + L".old";
        if (attempt > 0) name += std::to_wstring(attempt);
        const HANDLE file = ::CreateFileW(name.c_str(), GENERIC_WRITE, FILE_SHARE_DELETE, nullptr,
                                          CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            ::CloseHandle(file);
            return name;
        }
        if (::GetLastError() != ERROR_FILE_EXISTS) return {};
    }
    return {};
}

// The system replaces the target in one step and keeps its attributes and rights; it keeps the
// old file under the backup name, from where it moves to the temporary name that the new file
// has left, as an exchanging rename leaves it on a POSIX system. A commit of several files can
// thus put the old file back when a later one fails. Should no backup name be had, or the old file
// not move on from it, the old file goes and 1 says so.
int exchangeFiles(const std::wstring& source, const std::wstring& target) {
    const std::wstring backup = reservedBackupName(source);
    if (backup.empty()) {
        return ::ReplaceFileW(target.c_str(), source.c_str(), nullptr,
                              REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr) != 0 ||
                       failedWithLastError()
                   ? 1
                   : -1;
    }
    if (!::ReplaceFileW(target.c_str(), source.c_str(), backup.c_str(),
                        REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)) {
        const DWORD error = ::GetLastError();
        if (error == ERROR_UNABLE_TO_MOVE_REPLACEMENT_2) {
            // The old file is under the backup name and the target's name is free: it goes back.
            ::MoveFileExW(backup.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH);
        } else {
            // The target kept its file; the backup name holds at most the empty reservation.
            ::DeleteFileW(backup.c_str());
        }
        ::SetLastError(error);
        failedWithLastError();
        return -1;
    }
    if (::MoveFileExW(backup.c_str(), source.c_str(), MOVEFILE_WRITE_THROUGH)) return 0;
    ::DeleteFileW(backup.c_str());
    return 1;
}

}  // namespace

int moveFile(const char* from, const char* to, CommitMode mode) {
    const std::wstring source = wideText(from);
    const std::wstring target = wideText(to);
    switch (mode) {
        case CommitMode::Replace:
            return ::MoveFileExW(source.c_str(), target.c_str(),
                                 MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0 ||
                           failedWithLastError()
                       ? 0
                       : -1;
        case CommitMode::NoReplace:
            // Without MOVEFILE_REPLACE_EXISTING the move fails on an existing name.
            return ::MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH) != 0 ||
                           failedWithLastError()
                       ? 0
                       : -1;
        case CommitMode::Exchange:
            return exchangeFiles(source, target);
    }
    return -1;
}

std::string folderOf(const std::string& path) {
    const std::size_t separator = lastSeparator(path);
    const std::size_t root = rootLength(path);
    if (separator == std::string::npos) return root > 0 ? path.substr(0, root) : ".";
    if (separator < root) return path.substr(0, root);
    return path.substr(0, separator);
}

std::string nameOf(const std::string& path) {
    const std::size_t separator = lastSeparator(path);
    if (separator == std::string::npos) return path.substr(rootLength(path));
    return path.substr(separator + 1);
}

std::string folderAsWritten(const std::string& path) {
    const std::size_t separator = lastSeparator(path);
    const std::size_t root = rootLength(path);
    if (separator == std::string::npos || separator < root) return path.substr(0, root);
    std::size_t end = separator;
    while (end > root && isSeparator(path[end - 1]))
        --end;
    return path.substr(0, end);
}

// Joined with the separator the path itself puts before its name, so that forms\kick.rom and
// forms/kick.rom each keep their own.
std::string pathBeside(const std::string& path, std::string_view name) {
    const std::string folder = folderAsWritten(path);
    if (folder.size() == rootLength(folder)) return folder + std::string(name);
    return folder + path[lastSeparator(path)] + std::string(name);
}

std::string resolveLinks(std::string path) {
    return path;
}

std::uint64_t processId() {
    return ::GetCurrentProcessId();
}

}  // namespace vindle::platform
