// SPDX-License-Identifier: MIT
#pragma once

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace vindle::cli {

// The cores this process may run on.
unsigned availableCores();

// Runs work(0), work(1), ... work(count - 1) on a number of threads and hands the results back in
// index order, each as soon as it and all before it are done. At most a few results per thread
// wait to be taken, so memory stays bounded however many files a run checks. With one thread the
// work runs in the caller's thread, when its result is asked for. An exception thrown by the work
// (running out of memory) is thrown again by next(), in the caller's thread.
template <class Result>
class OrderedPool {
public:
    using Work = std::function<Result(std::size_t)>;

    OrderedPool(std::size_t count, unsigned threads, Work work)
        : count_(count), work_(std::move(work)) {
        if (threads <= 1 || count <= 1) return;
        const std::size_t used = std::min<std::size_t>(threads, count);
        window_ = used * resultsPerThread;
        slots_.resize(window_);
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

    // Stops handing out work; the threads end after the file each is on.
    ~OrderedPool() { stop(); }

    // The next result in index order, or nothing when all have been taken.
    std::optional<Result> next() {
        if (delivered_ >= count_) return std::nullopt;
        if (threads_.empty()) return work_(delivered_++);
        std::unique_lock lock(mutex_);
        Slot& slot = slots_[delivered_ % window_];
        resultReady_.wait(lock, [&] { return slot.ready; });
        std::optional<Result> result = std::move(slot.result);
        const std::exception_ptr error = slot.error;
        slot = Slot{};
        ++delivered_;
        lock.unlock();
        workTaken_.notify_all();
        if (error) std::rethrow_exception(error);
        return result;
    }

private:
    static constexpr std::size_t resultsPerThread = 4;

    void stop() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        workTaken_.notify_all();
        for (std::thread& thread : threads_)
            thread.join();
    }

    struct Slot {
        std::optional<Result> result;
        std::exception_ptr error;
        bool ready = false;
    };

    void runWorker() {
        for (;;) {
            std::size_t index = 0;
            {
                std::unique_lock lock(mutex_);
                workTaken_.wait(lock, [&] {
                    return stopping_ || handedOut_ >= count_ || handedOut_ < delivered_ + window_;
                });
                if (stopping_ || handedOut_ >= count_) return;
                index = handedOut_++;
            }
            Slot done;
            try {
                done.result.emplace(work_(index));
            } catch (...) {
                done.error = std::current_exception();
            }
            done.ready = true;
            {
                std::lock_guard lock(mutex_);
                slots_[index % window_] = std::move(done);
            }
            resultReady_.notify_all();
        }
    }

    const std::size_t count_;
    const Work work_;
    std::size_t window_ = 0;
    std::vector<Slot> slots_;
    std::vector<std::thread> threads_;
    std::mutex mutex_;
    std::condition_variable workTaken_;
    std::condition_variable resultReady_;
    std::size_t handedOut_ = 0;
    std::size_t delivered_ = 0;
    bool stopping_ = false;
};

}  // namespace vindle::cli
