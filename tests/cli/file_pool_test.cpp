// SPDX-License-Identifier: MIT
#include "cli/file_pool.h"

#include <atomic>
#include <chrono>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>

#include <gtest/gtest.h>

namespace vindle::cli {
namespace {

TEST(OrderedPool, HandsBackEveryResultInIndexOrderWhateverTheThreads) {
    for (unsigned threads : {1u, 2u, 7u, 64u}) {
        for (std::size_t count :
             {std::size_t{0}, std::size_t{1}, std::size_t{5}, std::size_t{300}}) {
            OrderedPool<std::string> pool(count, threads, [](std::size_t k) {
                // Later items finish first now and then, so order is the pool's doing.
                if (k % 7 == 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
                return std::to_string(k);
            });
            std::size_t expected = 0;
            while (std::optional<std::string> result = pool.next()) {
                EXPECT_EQ(*result, std::to_string(expected)) << threads << " threads";
                ++expected;
            }
            EXPECT_EQ(expected, count) << threads << " threads";
        }
    }
}

TEST(OrderedPool, KeepsOnlyAsManyResultsWaitingAsItIsAllowed) {
    for (std::size_t perThread : {std::size_t{1}, OrderedPool<int>::defaultResultsPerThread,
                                  std::size_t{32}}) {
        std::atomic<std::size_t> started{0};
        OrderedPool<int> pool(
            10000, 4,
            [&](std::size_t) {
                ++started;
                return 0;
            },
            perThread);
        ASSERT_TRUE(pool.next());
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        // 4 threads with perThread results each may run ahead of the one taken, no further; and
        // they do run ahead, none waiting for the caller to take the first.
        EXPECT_LE(started.load(), 1u + 4u * perThread) << perThread;
        EXPECT_GE(started.load(), 4u * perThread) << perThread;
    }
}

// A caller that takes results slowly, and work that is slow now and then: every result still
// comes, in order, with the threads and the caller waiting on each other many times over.
TEST(OrderedPool, HandsOverEveryResultWhenCallerAndThreadsWaitOnEachOther) {
    for (std::size_t perThread : {std::size_t{1}, std::size_t{2}}) {
        OrderedPool<std::size_t> pool(
            2000, 3,
            [](std::size_t k) {
                if (k % 97 == 0) std::this_thread::sleep_for(std::chrono::microseconds(300));
                return k;
            },
            perThread);
        std::size_t expected = 0;
        while (std::optional<std::size_t> result = pool.next()) {
            ASSERT_EQ(*result, expected);
            if (expected % 101 == 0) std::this_thread::sleep_for(std::chrono::microseconds(300));
            ++expected;
        }
        EXPECT_EQ(expected, 2000u);
    }
}

TEST(OrderedPool, ThrowsTheWorksExceptionInTheCallersThread) {
    OrderedPool<int> pool(3, 2, [](std::size_t k) -> int {
        if (k == 1) throw std::bad_alloc();
        return static_cast<int>(k);
    });
    EXPECT_EQ(pool.next(), 0);
    EXPECT_THROW(pool.next(), std::bad_alloc);
}

TEST(OrderedPool, EndsEarlyWhenLeftBeforeTheLastResult) {
    std::atomic<std::size_t> done{0};
    {
        OrderedPool<int> pool(100000, 8, [&](std::size_t) {
            ++done;
            return 0;
        });
        ASSERT_TRUE(pool.next());
    }
    EXPECT_LT(done.load(), 100000u);
}

}  // namespace
}  // namespace vindle::cli
