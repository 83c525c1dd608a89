// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vindle {

// A file as the file system knows it, whatever name leads to it: a link, a second hard link, a
// bind mount or /proc/self/fd/N all lead to the same device and inode.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;

    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// The file that path leads to, through links; nothing when there is none (yet).
std::optional<FileIdentity> fileIdentity(const std::string& path);
// The file an open descriptor refers to.
std::optional<FileIdentity> fileIdentity(int fd);

// The files a run reads (images, halves, keys, lists). Every output a run writes is held against
// them before anything is written: a run never writes over what it reads, with --force or
// without, so an interrupted or mistaken command cannot destroy its own input.
class RunInputs {
public:
    // Records the file path leads to; a path that leads to nothing is no input.
    void add(const std::string& path);

    // Whether path leads to a file this run reads.
    bool includes(const std::string& path) const;

private:
    std::vector<FileIdentity> files_;
};

}  // namespace vindle
