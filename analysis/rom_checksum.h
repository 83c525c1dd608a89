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
// added once at the end. A correct ROM sums to correctRomSum. The window's length is a multiple
// of 4.
std::uint32_t romChecksum(Bytes window);
// The ROM sum of every correct ROM: the ones'-complement zero, which the stored checksum word
// completes the sum to.
inline constexpr std::uint32_t correctRomSum = 0xFFFFFFFF;

// The exact sum of a window's big-endian words, nothing wrapped (any length up to 4 GB; bytes
// after the last whole word are left out), and the ROM sum made from it. Exact sums of the parts
// of a window add up to the window's own.
std::uint64_t exactWordSum(Bytes window);
std::uint32_t romSumOf(std::uint64_t exactSum);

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
