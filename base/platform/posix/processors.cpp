// SPDX-License-Identifier: MIT
#include "base/platform/processors.h"

#include <sched.h>

namespace vindle::platform {

// Counts the bits set in the affinity mask: processors 0, 2 and 3 allowed give 3.
unsigned processorsForThisProcess() {
    cpu_set_t mask;
    CPU_ZERO(&mask);
    if (::sched_getaffinity(0, sizeof mask, &mask) != 0) return 0;
    return static_cast<unsigned>(CPU_COUNT(&mask));
}

}  // namespace vindle::platform
