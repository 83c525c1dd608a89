// SPDX-License-Identifier: MIT
#include "base/file_identity.h"

#include <algorithm>

namespace vindle {

// Keeps one entry per file identity, so two paths that lead to the same file count once; a path
// without an identity is neither recorded nor matched.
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
