// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <vector>

#include "base/platform/file_identity.h"

namespace vindle {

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
