// SPDX-License-Identifier: MIT
#pragma once

#include <atomic>
#include <cstdint>

namespace vindle::platform {

// A thread sleeps until a number changes, and the thread that changed it wakes it: the number is
// compared with the one it held while the sleeper is already registered, so a change and its wake
// that come between the caller's last look and the sleep are never lost. POSIX systems use the
// standard library's wait on the atomic itself (a futex on Linux). On Windows the standard
// library's own wait cannot be used: without a futex it compares the number and then sleeps on a
// condition variable that the waking thread signals without taking its mutex, so a wake that
// comes between the two is lost and the sleeper sleeps for ever; the system's WaitOnAddress is
// used there instead.

// Returns once value may differ from old (perhaps spuriously: the caller looks again).
void waitWhileEqual(const std::atomic<std::uint32_t>& value, std::uint32_t old);

// Wakes every thread in waitWhileEqual on value; called after value was changed.
void wakeAllWaiting(std::atomic<std::uint32_t>& value);

}  // namespace vindle::platform
