// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vindle::cli {

// The length of the well-formed UTF-8 sequence that starts at text[at] (1 to 4), or 0 when the
// byte there starts none (a stray continuation byte, an overlong form, a surrogate, a value past
// U+10FFFF or a sequence cut short).
std::size_t utf8SequenceLength(std::string_view text, std::size_t at);

bool isValidUtf8(std::string_view text);

// A file name as a line or a message shows it. A name that holds a control character (C0, DEL or
// C1) or bytes that are not UTF-8 would split the line or drive the terminal, so it is quoted as
// GNU ls quotes names in its shell-escape style: 'kick'$'\n''.rom', 'a'$'\033''[31m.rom'. The
// result can be pasted into a shell and names the same file. Every other name is shown as it is.
std::string quotedName(std::string_view name);

// Bytes meant for a terminal with their control bytes (C0, DEL and the ISO-8859-1 C1 range
// 0x80-0x9F) shown as escapes (\t, \n, \033, \233 ...), so that a text from an image cannot move
// the cursor, set colours or change the window title.
std::string escapedControlBytes(std::string_view bytes);

// Whether standard output is a terminal (asked once).
bool standardOutputIsTerminal();

}  // namespace vindle::cli
