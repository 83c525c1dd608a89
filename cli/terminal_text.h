// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "identity/control_text.h"

namespace vindle::cli {

// The checks and escapes of texts shown, shared with the window.
using vindle::escapedControlBytes;
using vindle::isValidUtf8;
using vindle::utf8SequenceLength;

// A file name as a line or a message shows it. A name that holds a control character (C0, DEL or
// C1) or bytes that are not UTF-8 would split the line or drive the terminal, so it is quoted as
// GNU ls quotes names in its shell-escape style: 'kick'$'\n''.rom', 'a'$'\033''[31m.rom'. The
// result can be pasted into a shell and names the same file. Every other name is shown as it is.
std::string quotedName(std::string_view name);

// Whether standard output is a terminal (asked once).
bool standardOutputIsTerminal();

}  // namespace vindle::cli
