// SPDX-License-Identifier: MIT
#include "modules/rom_text.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace vindle {

namespace {

enum class ByteClass : std::uint8_t { Refused, Allowed, LineBreak, ExtendedOnly };

// Names and ID strings of genuine modules use letters, digits, blanks and a little punctuation.
// Custom 1 MB Kickstarts may also carry the copyright sign and guillemets (ISO-8859-1 A9, AB, BB).
constexpr std::array<ByteClass, 256> byteClasses = [] {
    std::array<ByteClass, 256> classes{};
    auto allow = [&](unsigned from, unsigned to) {
        for (unsigned b = from; b <= to; ++b)
            classes[b] = ByteClass::Allowed;
    };
    allow(0x20, 0x20);  // space
    allow(0x28, 0x29);  // ( )
    allow(0x2C, 0x3A);  // , - . / 0-9 :
    allow(0x41, 0x5A);  // A-Z
    allow(0x5F, 0x5F);  // _
    allow(0x61, 0x7A);  // a-z
    classes[0x0A] = ByteClass::LineBreak;
    classes[0x0D] = ByteClass::LineBreak;
    classes[0xA9] = ByteClass::ExtendedOnly;
    classes[0xAB] = ByteClass::ExtendedOnly;
    classes[0xBB] = ByteClass::ExtendedOnly;
    return classes;
}();

constexpr std::size_t minimumTextLength = 5;

}  // namespace

bool checkRomText(Bytes image, std::size_t textOffset, std::size_t capacity, bool isExtended,
                  std::string& field) {
    if (textOffset >= image.size()) return false;
    const Bytes rest = image.subspan(textOffset);
    // Look no further than one byte past the capacity, and never past the image's end: a text
    // that runs off the end of the image has no terminator and is refused.
    const std::size_t window = std::min(rest.size(), capacity + 1);
    const void* terminator = std::memchr(rest.data(), 0, window);
    if (terminator == nullptr) return false;
    const auto length =
        static_cast<std::size_t>(static_cast<const std::uint8_t*>(terminator) - rest.data());
    if (length < minimumTextLength || length > capacity) return false;

    field.assign(reinterpret_cast<const char*>(rest.data()), length);
    std::size_t storedLength = length;
    for (std::size_t i = 0; i < length; ++i) {
        switch (byteClasses[rest[i]]) {
            case ByteClass::Allowed:
                break;
            case ByteClass::LineBreak:
                // The stored text ends at the first line break; what follows must still be clean.
                storedLength = std::min(storedLength, i);
                break;
            case ByteClass::ExtendedOnly:
                if (!isExtended) return false;
                break;
            case ByteClass::Refused:
                return false;
        }
    }
    field.resize(storedLength);
    return storedLength >= minimumTextLength;
}

}  // namespace vindle
