// SPDX-License-Identifier: MIT
#include "analysis/rom_checksum.h"

#include <algorithm>

#include "base/messages.h"
#include "base/vector_clones.h"

namespace vindle {

namespace {

// A column's sum of high halves stays below 2^32 for this many words (0xFFFF * 0x10000).
constexpr std::size_t wordsPerColumn = 0x10000;

// The exact sum of the big-endian words, in 64 bits. The words are summed in eight columns; each
// keeps its 32-bit sum modulo 2^32 and the exact sum of the words' high halves, and the low
// halves' sum, below 2^32 for a block of at most 65,536 words per column, is then the difference.
// Both are plain 32-bit additions, so the pass runs at the speed of loading the words.
VINDLE_VECTOR_CLONES std::uint64_t sumWords(const std::uint8_t* bytes, std::size_t words) {
    std::uint64_t total = 0;
    std::size_t word = 0;
#if VINDLE_WORD_VECTORS
    constexpr std::size_t lanes = wordVectorLength;
    while (words - word >= lanes) {
        const std::size_t rows = std::min((words - word) / lanes, wordsPerColumn);
        WordVector sums = {};
        WordVector highs = {};
        for (std::size_t row = 0; row < rows; ++row, word += lanes) {
            WordVector values;
            loadBigEndianWords(bytes + 4 * word, values);
            sums += values;
            highs += values >> 16;
        }
        for (std::size_t lane = 0; lane < lanes; ++lane) {
            const std::uint64_t high = std::uint64_t{highs[lane]} << 16;
            total +=
                high + static_cast<std::uint32_t>(sums[lane] - static_cast<std::uint32_t>(high));
        }
    }
#endif
    for (; word < words; ++word)
        total += loadBigEndianWord(bytes + 4 * word);
    return total;
}

}  // namespace

std::uint32_t romChecksum(Bytes window) {
    // The upper half of the exact sum counts the wrap-arounds of the 32-bit sum (below 2^18 for at
    // most 1 MB). Adding them once gives the same verdict as the end-around carry of the
    // ones'-complement sum the ROM was built with.
    const std::uint64_t sum = sumWords(window.data(), window.size() / 4);
    return static_cast<std::uint32_t>(sum) + static_cast<std::uint32_t>(sum >> 32);
}

ChecksumResult verifyRomChecksum(Bytes window, bool noChecksum, std::uint32_t storedChecksum) {
    ChecksumVerdict verdict = ChecksumVerdict::Bad;
    if (romChecksum(window) == 0xFFFFFFFFu) {
        verdict = ChecksumVerdict::Ok;
    } else if (noChecksum) {
        verdict = ChecksumVerdict::None;
    }
    const std::string word(verdictWord(verdict));
    return {verdict, formatText("%s (%08X", word.c_str(), storedChecksum)};
}

std::string_view verdictWord(ChecksumVerdict verdict) {
    switch (verdict) {
        case ChecksumVerdict::Ok:
            return "OK";
        case ChecksumVerdict::None:
            return "NONE";
        case ChecksumVerdict::Bad:
            break;
    }
    return "BAD";
}

}  // namespace vindle
