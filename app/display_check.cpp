// SPDX-License-Identifier: MIT
#include "app/display_check.h"

namespace vindle {

namespace {

// Checks only that one of three strings has text, so a dead display's name passes.
bool named(const char* value) {
    // The null test must precede the read: getenv returns null for unset variables.
    return value != nullptr && value[0] != '\0';
}

}  // namespace

bool displayAvailable(const char* display, const char* waylandDisplay, const char* qpaPlatform) {
    return named(display) || named(waylandDisplay) || named(qpaPlatform);
}

}  // namespace vindle
