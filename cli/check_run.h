// SPDX-License-Identifier: MIT
#pragma once

#include "cli/options.h"

namespace vindle::cli {

// Checks every path of the options in turn, one image in memory at a time, and writes the
// results as they come. Returns the exit status.
int runCheck(const Options& options);

}  // namespace vindle::cli
