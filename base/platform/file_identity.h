// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "base/platform/files.h"

namespace vindle {

// A file as the file system knows it, whatever name leads to it: a link, a second hard link, a
// bind mount or /proc/self/fd/N all lead to the same one. On POSIX systems the device and the
// inode; on Windows the volume's serial number and the file's index on it.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;

    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// The file that path leads to, through links; nothing when there is none (yet).
std::optional<FileIdentity> fileIdentity(const std::string& path);
// The file an open descriptor or handle refers to.
std::optional<FileIdentity> fileIdentity(platform::NativeFile file);

}  // namespace vindle
