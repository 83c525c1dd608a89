// SPDX-License-Identifier: MIT
#include "base/platform/file_identity.h"

#include <sys/stat.h>

namespace vindle {

// Asks the kernel for the device and inode numbers of a file, by path through its links or from an
// open descriptor, and gives nothing when that call fails. An empty path is turned away without
// asking.
std::optional<FileIdentity> fileIdentity(const std::string& path) {
    struct stat info {};
    if (path.empty() || ::stat(path.c_str(), &info) != 0) return std::nullopt;
    return FileIdentity{static_cast<std::uint64_t>(info.st_dev),
                        static_cast<std::uint64_t>(info.st_ino)};
}

std::optional<FileIdentity> fileIdentity(platform::NativeFile file) {
    struct stat info {};
    if (::fstat(static_cast<int>(file), &info) != 0) return std::nullopt;
    return FileIdentity{static_cast<std::uint64_t>(info.st_dev),
                        static_cast<std::uint64_t>(info.st_ino)};
}

}  // namespace vindle
