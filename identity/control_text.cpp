// SPDX-License-Identifier: MIT
#include "identity/control_text.h"

namespace vindle {

namespace {

// Makes bytes from outside fit to show, in two separate ways. The UTF-8 check steps from sequence
// to sequence by the length each one proves and stops at the first that proves none. The escaping
// goes byte by byte and knows nothing of UTF-8, so it would also break up continuation bytes from
// 0x80 to 0x9F.
bool inRange(unsigned char byte, unsigned low, unsigned high) {
    return byte >= low && byte <= high;
}

}  // namespace

bool isC0OrDelete(unsigned char byte) {
    return byte < 0x20 || byte == 0x7F;
}

void appendByteEscape(std::string& out, unsigned char byte) {
    constexpr std::string_view letters = "abtnvfr";  // 0x07 to 0x0D
    out += '\\';
    if (inRange(byte, 0x07, 0x0D)) {
        out += letters[byte - 0x07];
        return;
    }
    // Three digits are written even for small values, so that a digit after the byte cannot join
    // the escape: 0x1B gives 033.
    out += static_cast<char>('0' + (byte >> 6));
    out += static_cast<char>('0' + ((byte >> 3) & 7));
    out += static_cast<char>('0' + (byte & 7));
}

std::size_t utf8SequenceLength(std::string_view text, std::size_t at) {
    const auto byteAt = [&](std::size_t k) { return static_cast<unsigned char>(text[at + k]); };
    const unsigned char first = byteAt(0);
    if (first < 0x80) return 1;
    std::size_t length = 0;
    // The narrower ranges concern the second byte alone: E0 9F BF would be U+07FF, which two bytes
    // can hold.
    unsigned secondLow = 0x80;
    unsigned secondHigh = 0xBF;
    if (inRange(first, 0xC2, 0xDF)) {
        length = 2;
    } else if (inRange(first, 0xE0, 0xEF)) {
        length = 3;
        if (first == 0xE0) secondLow = 0xA0;   // no overlong forms
        if (first == 0xED) secondHigh = 0x9F;  // no surrogates
    } else if (inRange(first, 0xF0, 0xF4)) {
        length = 4;
        if (first == 0xF0) secondLow = 0x90;
        if (first == 0xF4) secondHigh = 0x8F;  // nothing past U+10FFFF
    } else {
        return 0;
    }
    // Checked before a continuation byte is read; at must lie inside text, or this subtraction
    // wraps.
    if (text.size() - at < length) return 0;
    if (!inRange(byteAt(1), secondLow, secondHigh)) return 0;
    for (std::size_t k = 2; k < length; ++k) {
        if (!inRange(byteAt(k), 0x80, 0xBF)) return 0;
    }
    return length;
}

bool isValidUtf8(std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = utf8SequenceLength(text, at);
        if (length == 0) return false;
        at += length;
    }
    return true;
}

std::string escapedControlBytes(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        // The image's texts are ISO-8859-1, where 0x80 to 0x9F are the C1 controls (0x9B is the
        // CSI that starts a terminal's control sequences).
        if (isC0OrDelete(byte) || inRange(byte, 0x80, 0x9F)) {
            appendByteEscape(out, byte);
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace vindle
