// SPDX-License-Identifier: MIT
#include "base/platform/file_identity.h"

#include "base/platform/windows/system_text.h"

namespace vindle {

std::optional<FileIdentity> fileIdentity(platform::NativeFile file) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (file == platform::noFile ||
        !::GetFileInformationByHandle(reinterpret_cast<HANDLE>(file), &info)) {
        return std::nullopt;
    }
    return FileIdentity{info.dwVolumeSerialNumber,
                        (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) |
                            info.nFileIndexLow};
}

std::optional<FileIdentity> fileIdentity(const std::string& path) {
    if (path.empty()) return std::nullopt;
    // Opened for no access at all: only its identity is asked, and a file others hold open
    // (even for writing) can still be asked.
    const HANDLE file = ::CreateFileW(platform::wideText(path).c_str(), 0,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) return std::nullopt;
    std::optional<FileIdentity> identity = fileIdentity(reinterpret_cast<platform::NativeFile>(file));
    ::CloseHandle(file);
    return identity;
}

}  // namespace vindle
