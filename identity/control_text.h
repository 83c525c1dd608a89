// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The bytes of a text from an image or a list, as a line, a message or a tooltip may show them:
// UTF-8 checked, control bytes escaped. The command-line programs and the window share them.
namespace vindle {

// A C0 control byte or DEL.
bool isC0OrDelete(unsigned char byte);

// The C escape a shell's $'...' and a C programmer read (\t, \n ...); other bytes go as a
// backslash and three octal digits (\033, \233).
void appendByteEscape(std::string& out, unsigned char byte);

// The length of the well-formed UTF-8 sequence that starts at text[at] (1 to 4), or 0 when the
// byte there starts none (a stray continuation byte, an overlong form, a surrogate, a value past
// U+10FFFF or a sequence cut short).
std::size_t utf8SequenceLength(std::string_view text, std::size_t at);

bool isValidUtf8(std::string_view text);

// Bytes meant for a terminal with their control bytes (C0, DEL and the ISO-8859-1 C1 range
// 0x80-0x9F) shown as escapes (\t, \n, \033, \233 ...), so that a text from an image cannot move
// the cursor, set colours or change the window title.
std::string escapedControlBytes(std::string_view bytes);

}  // namespace vindle
