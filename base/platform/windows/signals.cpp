// SPDX-License-Identifier: MIT
#include "base/platform/signals.h"

#include <windows.h>

#include <atomic>

namespace vindle::platform {

namespace {

std::atomic<void (*)()> cleaning{nullptr};

// Runs on a thread of its own that the system starts for the event; the cleaning runs once.
BOOL WINAPI cleanAndEnd(DWORD) {
    if (void (*clean)() = cleaning.exchange(nullptr)) clean();
    // Not handled here: the next handler, the system's own, ends the program.
    return FALSE;
}

}  // namespace

// A write to a pipe whose reader has gone fails with an error on Windows anyway, and there is no
// file size limit that ends a program.
void failWritesInsteadOfEnding() {}

void cleanBeforeTermination(void (*clean)()) {
    cleaning = clean;
    ::SetConsoleCtrlHandler(cleanAndEnd, TRUE);
}

}  // namespace vindle::platform
