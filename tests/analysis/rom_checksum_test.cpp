// SPDX-License-Identifier: MIT
#include "analysis/rom_checksum.h"

#include <vector>

#include <gtest/gtest.h>

namespace vindle {
namespace {

// A window of 16 words, zero but for the ones given.
std::vector<std::uint8_t> window(std::initializer_list<std::uint32_t> words) {
    std::vector<std::uint8_t> bytes(64, 0);
    std::size_t offset = 8;
    for (std::uint32_t word : words) {
        for (int shift = 24; shift >= 0; shift -= 8) {
            bytes[offset++] = static_cast<std::uint8_t>(word >> shift);
        }
    }
    return bytes;
}

TEST(RomChecksum, SumsBigEndianWordsAndAddsTheCarriesOnce) {
    struct Case {
        std::vector<std::uint8_t> bytes;
        std::uint32_t sum;
    };
    const Case cases[] = {
        {window({0xFFFFFFFF}), 0xFFFFFFFF},
        {window({0xFFFFFFFF, 0xFFFFFFFF}), 0xFFFFFFFF},  // wraps to FFFFFFFE, one carry
        {window({0xFFFFFFFF, 0x00000001}), 0x00000001},  // wraps to 0, one carry
        {window({0x12345678, 0x01020304}), 0x1336597C},
        {window({}), 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(romChecksum(c.bytes), c.sum);
}

TEST(RomChecksum, VerdictTakesOkBeforeNoneAndShowsTheStoredValue) {
    struct Case {
        std::vector<std::uint8_t> bytes;
        bool noChecksum;
        ChecksumVerdict verdict;
        const char* text;
    };
    const Case cases[] = {
        {window({0xFFFFFFFF, 0xFFFFFFFF}), false, ChecksumVerdict::Ok, "OK (0000ABCD"},
        {window({0xFFFFFFFF}), true, ChecksumVerdict::Ok, "OK (0000ABCD"},
        {window({0xFFFFFFFF, 1}), true, ChecksumVerdict::None, "NONE (0000ABCD"},
        {window({0xFFFFFFFF, 1}), false, ChecksumVerdict::Bad, "BAD (0000ABCD"},
    };
    for (const Case& c : cases) {
        const ChecksumResult result = verifyRomChecksum(c.bytes, c.noChecksum, 0xABCD);
        EXPECT_EQ(result.verdict, c.verdict);
        EXPECT_EQ(result.verdictText, c.text);
    }
}

}  // namespace
}  // namespace vindle
