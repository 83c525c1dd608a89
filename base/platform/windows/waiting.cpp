// SPDX-License-Identifier: MIT
#include "base/platform/waiting.h"

#include <windows.h>

namespace vindle::platform {

// The system compares and wakes the atomic's own four bytes.
static_assert(sizeof(std::atomic<std::uint32_t>) == sizeof(std::uint32_t));
static_assert(std::atomic<std::uint32_t>::is_always_lock_free);

void waitWhileEqual(const std::atomic<std::uint32_t>& value, std::uint32_t old) {
    // With no time limit it fails only for a bad size; the caller looks again either way.
    ::WaitOnAddress(const_cast<std::atomic<std::uint32_t>*>(&value), &old, sizeof old, INFINITE);
}

void wakeAllWaiting(std::atomic<std::uint32_t>& value) {
    ::WakeByAddressAll(&value);
}

}  // namespace vindle::platform
