// SPDX-License-Identifier: MIT
#include "base/file_identity.h"

#include <sys/stat.h>

#include <algorithm>

namespace vindle {

std::optional<FileIdentity> fileIdentity(const std::string& path) {
    struct stat info {};
    if (path.empty() || ::stat(path.c_str(), &info) != 0) return std::nullopt;
    return FileIdentity{static_cast<std::uint64_t>(info.st_dev),
                        static_cast<std::uint64_t>(info.st_ino)};
}

std::optional<FileIdentity> fileIdentity(int fd) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) return std::nullopt;
    return FileIdentity{static_cast<std::uint64_t>(info.st_dev),
                        static_cast<std::uint64_t>(info.st_ino)};
}

void RunInputs::add(const std::string& path) {
    const std::optional<FileIdentity> file = fileIdentity(path);
    if (file && std::find(files_.begin(), files_.end(), *file) == files_.end()) {
        files_.push_back(*file);
    }
}

bool RunInputs::includes(const std::string& path) const {
    const std::optional<FileIdentity> file = fileIdentity(path);
    return file && std::find(files_.begin(), files_.end(), *file) != files_.end();
}

}  // namespace vindle
