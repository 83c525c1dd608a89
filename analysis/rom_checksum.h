// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/byte_order.h"

namespace vindle {

// NONE: the release is known to carry no valid ROM checksum (three CDTV extended ROMs).
enum class ChecksumVerdict { Ok, None, Bad };

// The Kickstart ROM sum of a window: 32-bit words added modulo 2^32, the number of wrap-arounds
// added once at the end. A correct ROM sums to 0xFFFFFFFF. The window's length is a multiple of 4.
std::uint32_t romChecksum(Bytes window);

// The exact sum of a window's big-endian words, nothing wrapped (any length up to 4 GB; bytes
// after the last whole word are left out), and the ROM sum made from it. Exact sums of the parts
// of a window add up to the window's own.
std::uint64_t exactWordSum(Bytes window);
std::uint32_t romSumOf(std::uint64_t exactSum);

// The exact sum of big-endian words taken in parts: the words are added in columns, which are
// added up only when asked (or every few rows, in registers), so that a sum taken block by block
// runs as fast as one pass over the whole.
class WordColumns {
public:
    static constexpr std::size_t groups = 4;
    static constexpr std::size_t lanes = 8;

    // Adds the whole words of bytes (any length; bytes after the last whole word are left out).
    void add(Bytes bytes);
    // The exact sum of every word added so far.
    std::uint64_t total() const;

    // The columns, kept between calls: for each, the sum modulo 2^32 of the words as the host
    // loaded them and the sum of their odd bytes; then the sums of each byte place of a word
    // (most significant first) over the columns added up since.
    struct State {
        alignas(32) std::uint32_t loaded[groups][lanes] = {};
        alignas(32) std::uint32_t odd[groups][lanes] = {};
        alignas(32) std::uint32_t places[4][lanes] = {};
        std::size_t rows = 0;       // rows added to the columns since they were last added up
        std::size_t placeRows = 0;  // rows in places since they were last added to total
        std::uint64_t total = 0;
    };

private:
    State state_;
};

// Sums an image's words from start to its end, one block at a time and only as far as a reader of
// the image has asked, so that the reader finds the bytes it looks at in the fastest caches, just
// summed, and those bytes come from memory once for both. start is a multiple of the block.
class RomSumWalk {
public:
    static constexpr std::size_t block = 0x4000;

    RomSumWalk(Bytes image, std::size_t start);

    // Sums every block up to and including the one that holds offset (the image's end at most).
    void reach(std::size_t offset) {
        if (offset >= done_) advance(offset);
    }
    // The ROM sum of the window at from of length bytes. The walk's own part is finished and
    // used; a window that holds it and starts at 0 adds the words before start; any other window
    // is summed on its own.
    std::uint32_t romSum(std::size_t from, std::size_t length);

private:
    void advance(std::size_t offset);

    Bytes image_;
    std::size_t start_;
    std::size_t done_;
    WordColumns sum_;
};

struct ChecksumResult {
    ChecksumVerdict verdict = ChecksumVerdict::Bad;
    // "OK (1234ABCD": the summary supplies the closing parenthesis.
    std::string verdictText;
};

ChecksumResult verifyRomChecksum(Bytes window, bool noChecksum, std::uint32_t storedChecksum);
// The same verdict from the window's ROM sum.
ChecksumResult judgeRomSum(std::uint32_t romSum, bool noChecksum, std::uint32_t storedChecksum);

std::string_view verdictWord(ChecksumVerdict verdict);

}  // namespace vindle
