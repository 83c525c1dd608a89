// SPDX-License-Identifier: MIT
#pragma once

#include <string>

#include "base/output_file.h"

namespace vindle::cli {

// The system's reason for an errno, as it reads inside a line: "read-only file system", "no space
// left on device".
std::string systemReason(int error);

// A failed write on one line: the writer's own text (the window's), then the system's reason in
// parentheses where there is one, so that a full disk and a read-only one read apart.
std::string writeFailureText(const WriteFailure& failure);

}  // namespace vindle::cli
