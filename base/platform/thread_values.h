// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

namespace vindle::platform {

// A value of each thread's own that is handed to a function when its thread ends, kept by the
// system's own storage for threads. An object that must be cleaned up when its thread ends lives
// on the heap, reached through one of these, never as a thread_local object with a destructor:
// on Windows the compiler emulates thread_local storage, and that storage is freed when the thread
// ends, before the destructors of its thread_local objects run, which then read freed memory. The
// function gets the value itself and so needs nothing of the thread's thread_local storage.
class ThreadValue {
public:
    // end(value) is called when a thread whose value is not null ends. One is made for the
    // program's life: it is never freed.
    explicit ThreadValue(void (*end)(void* value));

    // The calling thread's value; null until it sets one, and once its end has been called.
    void* get() const;
    // False when the system has no room for it (the value was not set).
    bool set(void* value) const;

private:
    void (*end_)(void*);
    std::uintptr_t key_ = 0;
    bool made_ = false;
};

}  // namespace vindle::platform
