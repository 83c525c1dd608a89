// SPDX-License-Identifier: MIT
#include "base/platform/processors.h"

#include <windows.h>

namespace vindle::platform {

// The system's call returns 0 when it fails, which already is this function's answer for an
// unknown count.
unsigned processorsForThisProcess() {
    return static_cast<unsigned>(::GetActiveProcessorCount(ALL_PROCESSOR_GROUPS));
}

}  // namespace vindle::platform
