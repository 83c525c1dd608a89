// SPDX-License-Identifier: MIT
#include "base/platform/signals.h"

#include <signal.h>

#include <cerrno>
#include <initializer_list>

namespace vindle::platform {

namespace {

void (*cleaning)() = nullptr;

extern "C" void cleanAndEnd(int signalNumber) {
    const int savedErrno = errno;
    if (cleaning) cleaning();
    // Then the signal's own end, so that the parent sees how the program ended.
    ::signal(signalNumber, SIG_DFL);
    ::raise(signalNumber);
    errno = savedErrno;
}

}  // namespace

void failWritesInsteadOfEnding() {
    ::signal(SIGPIPE, SIG_IGN);
    ::signal(SIGXFSZ, SIG_IGN);
}

void cleanBeforeTermination(void (*clean)()) {
    cleaning = clean;
    for (const int signalNumber : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        struct sigaction action {};
        if (::sigaction(signalNumber, nullptr, &action) != 0 || action.sa_handler == SIG_IGN) {
            continue;
        }
        action = {};
        action.sa_handler = cleanAndEnd;
        // One cleaning at a time: the others wait until the first has ended the program.
        sigemptyset(&action.sa_mask);
        for (const int other : {SIGINT, SIGTERM, SIGHUP, SIGQUIT})
            sigaddset(&action.sa_mask, other);
        ::sigaction(signalNumber, &action, nullptr);
    }
}

}  // namespace vindle::platform
