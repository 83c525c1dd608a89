// SPDX-License-Identifier: MIT
#pragma once

namespace vindle::platform {

// The processors this process may run on (its affinity mask on POSIX systems, the active
// processors of every group on Windows); 0 when the system does not say.
unsigned processorsForThisProcess();

}  // namespace vindle::platform
