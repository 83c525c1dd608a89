// SPDX-License-Identifier: MIT
#include "modules/rom_text.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include "base/vector_clones.h"

namespace vindle {

namespace {

// What a byte means in a text, as flags, so that a text is checked with one OR per byte. The
// allowed characters have none.
enum ByteFlag : std::uint8_t {
    refusedByte = 1,
    lineBreakByte = 2,
    extendedOnlyByte = 4,
    terminatorByte = 8,
};

// Names and ID strings of genuine modules use letters, digits, blanks and a little punctuation.
// Custom 1 MB Kickstarts may also carry the copyright sign and guillemets (ISO-8859-1 A9, AB, BB).
constexpr std::array<std::uint8_t, 256> byteFlags = [] {
    std::array<std::uint8_t, 256> flags{};
    flags.fill(refusedByte);
    auto allow = [&](unsigned from, unsigned to) {
        for (unsigned b = from; b <= to; ++b)
            flags[b] = 0;
    };
    allow(0x20, 0x20);  // space
    allow(0x28, 0x29);  // ( )
    allow(0x2C, 0x3A);  // , - . / 0-9 :
    allow(0x41, 0x5A);  // A-Z
    allow(0x5F, 0x5F);  // _
    allow(0x61, 0x7A);  // a-z
    flags[0x00] = terminatorByte;
    flags[0x0A] = lineBreakByte;
    flags[0x0D] = lineBreakByte;
    flags[0xA9] = extendedOnlyByte;
    flags[0xAB] = extendedOnlyByte;
    flags[0xBB] = extendedOnlyByte;
    return flags;
}();

constexpr std::size_t minimumTextLength = 5;

#if VINDLE_WORD_VECTORS
// Sixteen bytes at a time (one SSE2 register, every x86-64 has it): the number of leading bytes
// that are allowed characters, up to 16. Most names and ID strings are letters, digits, blanks and
// dots up to their NUL, so the byte loop below starts at the NUL or at the first other byte.
std::size_t leadingAllowedBytes(const std::uint8_t* at) {
    typedef std::uint8_t Chunk __attribute__((vector_size(16)));
    typedef std::int8_t Mask __attribute__((vector_size(16)));
    Chunk bytes;
    std::memcpy(&bytes, at, sizeof bytes);
    const auto within = [&](std::uint8_t first, std::uint8_t count) -> Mask {
        return static_cast<Chunk>(bytes - first) < count;
    };
    const Mask allowed = (bytes == ' ') | within('(', 2) | within(',', 15) | within('A', 26) |
                         (bytes == '_') | within('a', 26);
    std::uint64_t halves[2];
    std::memcpy(halves, &allowed, sizeof halves);
    if (halves[0] != ~std::uint64_t{0})
        return static_cast<std::size_t>(std::countr_one(halves[0])) / 8;
    return 8 + static_cast<std::size_t>(std::countr_one(halves[1])) / 8;
}
#endif

}  // namespace

std::size_t acceptedRomTextLength(Bytes image, std::size_t textOffset, std::size_t capacity,
                                  bool isExtended) {
    constexpr std::size_t refused = 0;
    if (textOffset >= image.size()) return refused;
    // Look no further than one byte past the capacity, and never past the image's end: a text
    // that runs off the end of the image has no terminator and is refused.
    const std::uint8_t* const text = image.data() + textOffset;
    const std::size_t window = std::min(image.size() - textOffset, capacity + 1);
    // One pass finds the terminator and the first line break and looks at every byte before it.
    unsigned seen = 0;
    std::size_t length = 0;
    std::size_t lineBreak = window;
    bool atTerminator = false;
#if VINDLE_WORD_VECTORS
    for (std::size_t run = 16; run == 16 && window - length >= 16; length += run)
        run = leadingAllowedBytes(text + length);
    // Most names end at the first byte that is no allowed character, their NUL: such a text skips
    // the byte loop, whose look-up of each byte's flags waits for the byte.
    atTerminator = length < window && text[length] == 0;
#endif
    for (; !atTerminator; ++length) {
        if (length == window) return refused;
        const unsigned flags = byteFlags[text[length]];
        if (flags == 0) continue;
        if ((flags & terminatorByte) != 0) break;
        if ((flags & refusedByte) != 0) return refused;
        if ((flags & lineBreakByte) != 0 && lineBreak == window) lineBreak = length;
        seen |= flags;
    }
    if (length < minimumTextLength || length > capacity) return refused;
    if ((seen & extendedOnlyByte) != 0 && !isExtended) return refused;
    // The stored text ends at the first line break; what follows has been checked all the same.
    if (lineBreak != window) {
        if (lineBreak < minimumTextLength) return refused;
        length = lineBreak;
    }
    return length;
}

}  // namespace vindle
