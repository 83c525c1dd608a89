// SPDX-License-Identifier: MIT
// The platform layer's calls for threads, as the pool of threads and the image blocks rely on
// them, on every system the programs are built for.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "base/platform/thread_values.h"
#include "base/platform/waiting.h"

namespace vindle::platform {
namespace {

// Two threads hand a turn back and forth many times, each sleeping until the other has changed
// the number: a wake lost between a look and the sleep leaves both asleep and the test never ends.
TEST(PlatformWaiting, ATurnHandedBackAndForthIsNeverLost) {
    constexpr std::uint32_t rounds = 20000;
    std::atomic<std::uint32_t> turn{0};
    auto play = [&turn](std::uint32_t mine) {
        for (std::uint32_t k = mine; k < 2 * rounds; k += 2) {
            for (std::uint32_t now = turn.load(); now != k; now = turn.load())
                waitWhileEqual(turn, now);
            turn.store(k + 1);
            wakeAllWaiting(turn);
        }
    };
    std::thread other(play, 1u);
    play(0u);
    other.join();
    EXPECT_EQ(turn.load(), 2 * rounds);
}

std::mutex endedMutex;
std::vector<int*> ended;

void recordEnd(void* value) {
    const std::lock_guard<std::mutex> lock(endedMutex);
    ended.push_back(static_cast<int*>(value));
}

// What a thread sets is its own, and is handed to the end function once, when that thread ends;
// a thread that set nothing hands nothing over.
TEST(PlatformThreadValues, EachThreadsValueIsItsOwnAndIsHandedOverWhenItEnds) {
    static const ThreadValue value(recordEnd);
    ended.clear();
    int first = 1;
    int second = 2;
    EXPECT_EQ(value.get(), nullptr);
    std::thread setter([&] {
        EXPECT_EQ(value.get(), nullptr);
        ASSERT_TRUE(value.set(&first));
        ASSERT_TRUE(value.set(&second));
        EXPECT_EQ(value.get(), &second);
    });
    setter.join();
    std::thread idle([] { EXPECT_EQ(value.get(), nullptr); });
    idle.join();
    EXPECT_EQ(value.get(), nullptr);
    const std::lock_guard<std::mutex> lock(endedMutex);
    EXPECT_EQ(ended, std::vector<int*>{&second});
}

}  // namespace
}  // namespace vindle::platform
