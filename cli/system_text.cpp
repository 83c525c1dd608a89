// SPDX-License-Identifier: MIT
#include "cli/system_text.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace vindle::cli {

std::string systemReason(int error) {
    std::string reason = std::strerror(error);
    // "Read-only file system" starts a sentence; inside a line it does not. Names that are all
    // capitals (an abbreviation) keep their case.
    if (reason.size() > 1 && std::isupper(static_cast<unsigned char>(reason[0])) &&
        std::islower(static_cast<unsigned char>(reason[1]))) {
        reason[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(reason[0])));
    }
    return reason;
}

std::string writeFailureText(const WriteFailure& failure) {
    std::string text = failure.text;
    std::ranges::replace(text, '\n', ' ');
    if (failure.systemError != 0) text += " (" + systemReason(failure.systemError) + ")";
    return text;
}

}  // namespace vindle::cli
