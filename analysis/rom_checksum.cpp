// SPDX-License-Identifier: MIT
#include "analysis/rom_checksum.h"

#include <algorithm>
#include <cstring>

#include "base/messages.h"
#include "base/vector_clones.h"

namespace vindle {

namespace {

// A column's sum of high halves stays below 2^32 for this many words (0xFFFF * 0x10000).
constexpr std::size_t wordsPerColumn = 0x10000;

using Columns = WordColumns::State;

// The low halves' sum of a column, below 2^32 for at most 65,536 words, is the difference of its
// two sums, so the columns take plain 32-bit additions.
std::uint64_t totalOf(const Columns& columns) {
    std::uint64_t total = columns.total;
    for (std::size_t group = 0; group < WordColumns::groups; ++group) {
        for (std::size_t lane = 0; lane < WordColumns::lanes; ++lane) {
            const std::uint64_t high = std::uint64_t{columns.highs[group][lane]} << 16;
            total += high + static_cast<std::uint32_t>(columns.sums[group][lane] -
                                                       static_cast<std::uint32_t>(high));
        }
    }
    return total;
}

// The words are summed in columns, four vectors of eight side by side (128 bytes a row, so that
// the loop's few instructions are fetched once for many words). The columns live in registers
// during a call and in the state between calls, so the pass runs at the speed of loading the
// words however it is cut into parts.
VINDLE_VECTOR_CLONES void addWords(Columns& columns, const std::uint8_t* bytes,
                                   std::size_t words) {
    std::size_t word = 0;
#if VINDLE_WORD_VECTORS
    static_assert(WordColumns::lanes == wordVectorLength);
    constexpr std::size_t groups = WordColumns::groups;
    constexpr std::size_t rowWords = groups * wordVectorLength;
    if (words >= rowWords) {
        WordVector sums[groups];
        WordVector highs[groups];
        std::memcpy(sums, columns.sums, sizeof sums);
        std::memcpy(highs, columns.highs, sizeof highs);
        while (words - word >= rowWords) {
            if (columns.rows == wordsPerColumn) {
                // Full: added up, and begun again.
                std::memcpy(columns.sums, sums, sizeof sums);
                std::memcpy(columns.highs, highs, sizeof highs);
                columns.total = totalOf(columns);
                columns.rows = 0;
                std::memset(sums, 0, sizeof sums);
                std::memset(highs, 0, sizeof highs);
            }
            const std::size_t rows =
                std::min((words - word) / rowWords, wordsPerColumn - columns.rows);
            for (std::size_t row = 0; row < rows; ++row, word += rowWords) {
                for (std::size_t group = 0; group < groups; ++group) {
                    WordVector values;
                    loadBigEndianWords(bytes + 4 * (word + group * wordVectorLength), values);
                    sums[group] += values;
                    highs[group] += values >> 16;
                }
            }
            columns.rows += rows;
        }
        std::memcpy(columns.sums, sums, sizeof sums);
        std::memcpy(columns.highs, highs, sizeof highs);
    }
#endif
    for (; word < words; ++word)
        columns.total += loadBigEndianWord(bytes + 4 * word);
}

}  // namespace

void WordColumns::add(Bytes bytes) {
    addWords(state_, bytes.data(), bytes.size() / 4);
}

std::uint64_t WordColumns::total() const {
    return totalOf(state_);
}

std::uint64_t exactWordSum(Bytes window) {
    WordColumns columns;
    columns.add(window);
    return columns.total();
}

std::uint32_t romSumOf(std::uint64_t exactSum) {
    // The upper half of the exact sum counts the wrap-arounds of the 32-bit sum (below 2^18 for at
    // most 1 MB). Adding them once gives the same verdict as the end-around carry of the
    // ones'-complement sum the ROM was built with.
    return static_cast<std::uint32_t>(exactSum) + static_cast<std::uint32_t>(exactSum >> 32);
}

std::uint32_t romChecksum(Bytes window) {
    return romSumOf(exactWordSum(window));
}

RomSumWalk::RomSumWalk(Bytes image, std::size_t start)
    : image_(image), start_(std::min(start, image.size())), done_(start_) {}

void RomSumWalk::advance(std::size_t offset) {
    const std::size_t size = image_.size();
    const std::size_t to = std::min(size, (std::min(offset, size) / block + 1) * block);
    sum_.add(image_.subspan(done_, to - done_));
    done_ = to;
}

std::uint32_t RomSumWalk::romSum(std::size_t from, std::size_t length) {
    const std::size_t size = image_.size();
    if (from + length != size || (from != start_ && from != 0)) {
        return romChecksum(image_.subspan(from, length));
    }
    reach(size);
    std::uint64_t sum = sum_.total();
    if (from < start_) sum += exactWordSum(image_.subspan(0, start_));
    return romSumOf(sum);
}

ChecksumResult verifyRomChecksum(Bytes window, bool noChecksum, std::uint32_t storedChecksum) {
    return judgeRomSum(romChecksum(window), noChecksum, storedChecksum);
}

ChecksumResult judgeRomSum(std::uint32_t romSum, bool noChecksum, std::uint32_t storedChecksum) {
    ChecksumVerdict verdict = ChecksumVerdict::Bad;
    if (romSum == 0xFFFFFFFFu) {
        verdict = ChecksumVerdict::Ok;
    } else if (noChecksum) {
        verdict = ChecksumVerdict::None;
    }
    std::string text(verdictWord(verdict));
    text += " (";
    appendHex(text, storedChecksum, 8);
    return {verdict, std::move(text)};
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
