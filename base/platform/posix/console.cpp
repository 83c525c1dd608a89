// SPDX-License-Identifier: MIT
#include "base/platform/console.h"

namespace vindle::platform {

// Borrows the caller's argv unconverted, so that array must outlive this object.
ProgramArguments::ProgramArguments(int argc, char** argv) : count_(argc), values_(argv) {}

void showUtf8OnConsole() {}

}  // namespace vindle::platform
