// SPDX-License-Identifier: MIT
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "base/platform/waiting.h"

namespace vindle::cli {

// How many CPUs' time the control groups of this process may take at once: the smallest CPU quota
// set on its group or any group above it, divided by its period and rounded up (cgroup v2
// cpu.max, v1 cpu.cfs_quota_us over cpu.cfs_period_us); nothing when no quota is set. Containers
// and CI runners are limited this way while every core of the machine stays in the affinity
// mask. root is the root of the file tree that holds /proc and /sys ("/"; a test gives a tree of
// its own).
std::optional<unsigned> cgroupCpuLimit(const std::filesystem::path& root);

// The files checked at a time by default: the cores this process may run on, no more than its
// CPU quota allows, at least 1.
unsigned availableCores(const std::filesystem::path& root = "/");

// Runs work(0), work(1), ... work(count - 1) on a number of threads and hands the results back in
// index order, each as soon as it and all before it are done. At most resultsPerThread results
// per thread wait to be taken, so memory stays bounded however many files a run checks; the more
// may wait, the further the other threads run on past one slow file (a thread the system lets
// wait, a large archive) before they too must wait. With one thread the work runs in the
// caller's thread, when its result is asked for. An exception thrown by the work (running out of
// memory) is thrown again by next(), in the caller's thread.
//
// The results pass through a ring of slots. Result k goes into slot k % slots in round k / slots;
// each slot says by one number whose turn it is (2 * round: free for that round's result;
// 2 * round + 1: that result is ready), so a thread waits only for the one slot it needs. A
// thread that must wait marks the slot first, and only a change to a marked slot wakes anyone:
// while results flow, handing one over costs no call to the system. The sleeping and waking go
// through platform::waitWhileEqual and wakeAllWaiting, which lose no wake on any system.
template <class Result>
class OrderedPool {
public:
    using Work = std::function<Result(std::size_t)>;

    static constexpr std::size_t defaultResultsPerThread = 4;

    OrderedPool(std::size_t count, unsigned threads, Work work,
                std::size_t resultsPerThread = defaultResultsPerThread)
        : count_(count), work_(std::move(work)) {
        if (threads <= 1 || count <= 1) return;
        const std::size_t used = std::min<std::size_t>(threads, count);
        slotCount_ = used * std::max<std::size_t>(resultsPerThread, 1);
        slots_ = std::make_unique<Slot[]>(slotCount_);
        threads_.reserve(used);
        try {
            for (std::size_t t = 0; t < used; ++t)
                threads_.emplace_back([this] { runWorker(); });
        } catch (...) {
            // A thread that cannot be started (no memory, no threads left) ends the run like any
            // failed allocation; the threads already running are stopped first, or their
            // destruction would abort the program.
            stop();
            throw;
        }
    }

    OrderedPool(const OrderedPool&) = delete;
    OrderedPool& operator=(const OrderedPool&) = delete;

    // Stops handing out work; the threads end after the item each is on.
    ~OrderedPool() { stop(); }

    // The next result in index order, or nothing when all have been taken.
    std::optional<Result> next() {
        if (delivered_ >= count_) return std::nullopt;
        if (threads_.empty()) return work_(delivered_++);
        Slot& slot = slots_[delivered_ % slotCount_];
        const std::uint32_t round = roundOf(delivered_);
        waitFor(slot, 2 * round + 1);
        std::optional<Result> result = std::move(slot.result);
        const std::exception_ptr error = std::move(slot.error);
        slot.result.reset();
        slot.error = nullptr;
        ++delivered_;
        // Only this thread stops the pool, so no stop can come between the load and the store.
        pass(slot, 2 * (round + 1));
        if (error) std::rethrow_exception(error);
        return result;
    }

private:
    static constexpr std::uint32_t stopBit = 0x80000000u;
    static constexpr std::uint32_t waitedBit = 0x40000000u;  // someone sleeps until it changes
    static constexpr std::uint32_t turnBits = waitedBit - 1;

    void stop() {
        stopping_.store(true);
        for (std::size_t k = 0; k < slotCount_; ++k) {
            slots_[k].turn.fetch_or(stopBit);
            platform::wakeAllWaiting(slots_[k].turn);
        }
        for (std::thread& thread : threads_)
            thread.join();
        threads_.clear();
    }

    // A cache line each, so that threads handing over neighbouring results do not slow each
    // other down.
    struct alignas(64) Slot {
        std::atomic<std::uint32_t> turn{0};
        std::optional<Result> result;
        std::exception_ptr error;
    };

    std::uint32_t roundOf(std::size_t index) const {
        return static_cast<std::uint32_t>(index / slotCount_) & (turnBits >> 1);
    }

    // False when the pool is stopping.
    bool waitFor(Slot& slot, std::uint32_t turn) {
        turn &= turnBits;
        for (;;) {
            std::uint32_t now = slot.turn.load();
            if ((now & stopBit) != 0) return false;
            if ((now & turnBits) == turn) return true;
            if ((now & waitedBit) == 0) {
                if (!slot.turn.compare_exchange_weak(now, now | waitedBit)) continue;
                now |= waitedBit;
            }
            platform::waitWhileEqual(slot.turn, now);
        }
    }

    // Gives the slot its next turn, keeping a stop that came meanwhile (nobody takes a result any
    // more), and wakes whoever waits for it.
    static void pass(Slot& slot, std::uint32_t turn) {
        std::uint32_t now = slot.turn.load();
        while ((now & stopBit) == 0 && !slot.turn.compare_exchange_weak(now, turn & turnBits)) {
        }
        if ((now & (waitedBit | stopBit)) != 0) platform::wakeAllWaiting(slot.turn);
    }

    void runWorker() {
        while (!stopping_.load()) {
            const std::size_t index = handedOut_.fetch_add(1);
            if (index >= count_) return;
            Slot& slot = slots_[index % slotCount_];
            const std::uint32_t round = roundOf(index);
            // Wait until the result of the round before has been taken from the slot.
            if (!waitFor(slot, 2 * round)) return;
            try {
                slot.result.emplace(work_(index));
            } catch (...) {
                slot.error = std::current_exception();
            }
            pass(slot, 2 * round + 1);
        }
    }

    const std::size_t count_;
    const Work work_;
    std::size_t slotCount_ = 0;
    std::unique_ptr<Slot[]> slots_;
    std::vector<std::thread> threads_;
    std::atomic<std::size_t> handedOut_{0};
    std::atomic<bool> stopping_{false};
    std::size_t delivered_ = 0;  // the caller's thread only
};

}  // namespace vindle::cli
