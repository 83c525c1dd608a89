// SPDX-License-Identifier: MIT
#include "base/platform/thread_values.h"

#include <pthread.h>

namespace vindle::platform {

// The key's destructor is handed the value and runs once the thread's value has been set to null.
ThreadValue::ThreadValue(void (*end)(void* value)) : end_(end) {
    pthread_key_t key;
    made_ = ::pthread_key_create(&key, end_) == 0;
    if (made_) key_ = key;
}

void* ThreadValue::get() const {
    return made_ ? ::pthread_getspecific(static_cast<pthread_key_t>(key_)) : nullptr;
}

bool ThreadValue::set(void* value) const {
    return made_ && ::pthread_setspecific(static_cast<pthread_key_t>(key_), value) == 0;
}

}  // namespace vindle::platform
