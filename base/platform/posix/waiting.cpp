// SPDX-License-Identifier: MIT
#include "base/platform/waiting.h"

namespace vindle::platform {

// Passes waiting and waking to the atomic itself; an old that is already outdated returns at once.
void waitWhileEqual(const std::atomic<std::uint32_t>& value, std::uint32_t old) {
    value.wait(old);
}

void wakeAllWaiting(std::atomic<std::uint32_t>& value) {
    value.notify_all();
}

}  // namespace vindle::platform
