// SPDX-License-Identifier: MIT
#include "base/platform/folders.h"

#include <cerrno>

#include "base/platform/windows/system_text.h"

namespace vindle::platform {

namespace {

// Lists a folder by its path with the system's find calls. open checks the path and keeps it in
// path_, start allocates the search state behind reading_ and fetches the first entry, and next
// gives the entries one by one, leaving the latest in name_ and entry_ for entryStatus to answer
// from. next uses reading_ without a check, so start must have run before it.
struct Reading {
    HANDLE find = INVALID_HANDLE_VALUE;
    WIN32_FIND_DATAW data{};
    bool pending = false;  // data holds an entry not yet given
};

Reading* readingOf(void* reading) {
    return static_cast<Reading*>(reading);
}

// A reparse point (a symbolic link or a junction) is a link; the walk does not enter links to
// folders.
FileStatus statusOf(const WIN32_FIND_DATAW& data) {
    FileStatus status;
    // Tested before the folder attribute, because a link to a folder carries both.
    if (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        status.kind = FileKind::Link;
    } else if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        status.kind = FileKind::Folder;
    } else {
        status.kind = FileKind::Regular;
        // The size comes in two 32-bit halves: high 1 and low 5 make 4294967301. The cast comes
        // first, as shifting a 32-bit value by 32 is undefined.
        status.size = (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    }
    return status;
}

}  // namespace

FolderReader::~FolderReader() {
    if (Reading* reading = readingOf(reading_)) {
        if (reading->find != INVALID_HANDLE_VALUE) ::FindClose(reading->find);
        delete reading;
    }
}

bool FolderReader::open(const std::string& path, NativeFile, const char*, bool enterLink) {
    const DWORD attributes = ::GetFileAttributesW(wideText(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return failedWithLastError();
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY) ||
        (!enterLink && (attributes & FILE_ATTRIBUTE_REPARSE_POINT))) {
        // No system call failed here, so errno is set by hand for the caller.
        errno = ENOTDIR;
        return false;
    }
    path_ = path;
    return true;
}

NativeFile FolderReader::hold() {
    return noFile;
}

bool FolderReader::start() {
    auto* reading = new Reading;
    // Stored before the search begins, so that the destructor frees it even when start fails.
    reading_ = reading;
    const bool separated = !path_.empty() && (path_.back() == '/' || path_.back() == '\\');
    reading->find = ::FindFirstFileExW(wideText(path_ + (separated ? "*" : "/*")).c_str(),
                                       FindExInfoBasic, &reading->data, FindExSearchNameMatch,
                                       nullptr, FIND_FIRST_EX_LARGE_FETCH);
    if (reading->find == INVALID_HANDLE_VALUE) {
        // A folder with no entries at all (a drive's empty root) has none to find.
        if (::GetLastError() == ERROR_FILE_NOT_FOUND) return true;
        return failedWithLastError();
    }
    // The opening call has already filled data; without this mark next would fetch over the first
    // entry and lose it.
    reading->pending = true;
    return true;
}

const char* FolderReader::next(FileKind& kind) {
    Reading* reading = readingOf(reading_);
    for (;;) {
        // Null with errno at 0 means the end, null with another errno a failed search.
        errno = 0;
        if (reading->find == INVALID_HANDLE_VALUE) return nullptr;
        if (!reading->pending && !::FindNextFileW(reading->find, &reading->data)) {
            if (::GetLastError() != ERROR_NO_MORE_FILES) failedWithLastError();
            return nullptr;
        }
        reading->pending = false;
        const std::wstring_view name = reading->data.cFileName;
        if (name == L"." || name == L"..") continue;
        // name_ owns the converted text, so the pointer returned below holds until the following
        // call of next replaces it.
        name_ = utf8Text(name);
        entry_ = statusOf(reading->data);
        kind = entry_.kind;
        return name_.c_str();
    }
}

bool FolderReader::entryStatus(const char* name, Links links, FileStatus& status) {
    // The search data already describes the latest entry itself, which saves a look-up; another
    // name, or a link to be followed, goes through the path.
    if (links == Links::NotFollowed && name == name_) {
        status = entry_;
        return true;
    }
    return pathStatus(path_ + "/" + name, links, status);
}

}  // namespace vindle::platform
