// SPDX-License-Identifier: MIT
#include "base/messages.h"

#include <charconv>
#include <cstdarg>
#include <cstdio>

namespace vindle {

std::string formatText(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list again;
    // The first vsnprintf uses up args, so the second pass needs its own copy.
    va_copy(again, args);
    const int length = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    std::string text;
    // An empty result and a formatting error (negative length) both give an empty string.
    if (length > 0) {
        text.resize(static_cast<std::size_t>(length));
        // The size passed counts the terminating null, which lands on the string's own terminator.
        std::vsnprintf(text.data(), text.size() + 1, format, again);
    }
    va_end(again);
    return text;
}

void appendHex(std::string& text, std::uint32_t value, int width, char fill) {
    // Eight digits hold any 32-bit value; to_chars adds no null, so end marks the length.
    char buffer[8];
    char* const end = std::to_chars(buffer, buffer + sizeof buffer, value, 16).ptr;
    const auto length = static_cast<int>(end - buffer);
    // Width is a minimum: 0x1F at width 4 gives "001F", while longer values stay whole.
    if (width > length) text.append(static_cast<std::size_t>(width - length), fill);
    for (const char* at = buffer; at != end; ++at)
        text += (*at >= 'a') ? static_cast<char>(*at - 'a' + 'A') : *at;
}

void appendDecimal(std::string& text, long long value, int width) {
    char buffer[24];
    char* const end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    // The minus sign counts towards the width: -5 at width 4 gets two spaces.
    const auto length = static_cast<int>(end - buffer);
    if (width > length) text.append(static_cast<std::size_t>(width - length), ' ');
    text.append(buffer, static_cast<std::size_t>(length));
}

std::string sizeText(std::uint64_t size) {
    constexpr std::uint64_t megabyte = 0x100000;
    // 0x180000 is no whole number of megabytes, so it gives "1536 kB".
    if (size >= megabyte && size % megabyte == 0) return std::to_string(size / megabyte) + " MB";
    return std::to_string(size / 1024) + " kB";
}

}  // namespace vindle
