// SPDX-License-Identifier: MIT
#include "base/platform/thread_values.h"

#include <new>

#include <windows.h>

namespace vindle::platform {

namespace {

// A thread's entry: its value and the function it goes to, for the one callback of every slot.
struct Entry {
    void (*end)(void*);
    void* value;
};

// Called by the system as the thread ends, with the thread's entry.
void WINAPI endOfThread(void* data) {
    Entry* entry = static_cast<Entry*>(data);
    if (entry == nullptr) return;
    void* const value = entry->value;
    entry->value = nullptr;
    if (value != nullptr) entry->end(value);
    delete entry;
}

}  // namespace

ThreadValue::ThreadValue(void (*end)(void* value)) : end_(end) {
    const DWORD index = ::FlsAlloc(endOfThread);
    made_ = index != FLS_OUT_OF_INDEXES;
    if (made_) key_ = index;
}

void* ThreadValue::get() const {
    if (!made_) return nullptr;
    const Entry* entry = static_cast<const Entry*>(::FlsGetValue(static_cast<DWORD>(key_)));
    return entry == nullptr ? nullptr : entry->value;
}

bool ThreadValue::set(void* value) const {
    if (!made_) return false;
    const DWORD index = static_cast<DWORD>(key_);
    if (Entry* entry = static_cast<Entry*>(::FlsGetValue(index))) {
        entry->value = value;
        return true;
    }
    Entry* entry = new (std::nothrow) Entry{end_, value};
    if (entry == nullptr) return false;
    if (!::FlsSetValue(index, entry)) {
        delete entry;
        return false;
    }
    return true;
}

}  // namespace vindle::platform
