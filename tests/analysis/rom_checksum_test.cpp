// SPDX-License-Identifier: MIT
#include "analysis/rom_checksum.h"

#include <random>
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

// The sum as the ROM defines it: one word at a time, each built from its bytes, the wrap-arounds
// counted after every addition and added once at the end.
std::uint32_t referenceChecksum(Bytes window) {
    std::uint32_t sum = 0;
    std::uint32_t carries = 0;
    for (std::size_t offset = 0; offset + 4 <= window.size(); offset += 4) {
        const std::uint32_t before = sum;
        sum += be32(window, offset);
        if (sum < before) ++carries;
    }
    return sum + carries;
}

TEST(RomChecksum, EqualsTheWordByWordSumForEveryLengthAndAlignment) {
    // Random bytes, and bytes biased to 0xFF so that nearly every word wraps the sum: lengths
    // around every column and block boundary of a vectorised pass (a column's byte sums are
    // added up every 8,192 words), at every alignment, up to beyond 2 MB (more words per column
    // than a Kickstart has).
    std::mt19937 random(20261220);
    std::vector<std::size_t> wordCounts;
    for (std::size_t words = 0; words <= 80; ++words)
        wordCounts.push_back(words);
    for (std::size_t words : {0x2000u, 0x2020u, 0x10000u, 0x20000u, 0x40000u, 0x80000u, 0x80008u})
        for (std::size_t delta : {0u, 1u, 7u, 9u, 15u})
            wordCounts.push_back(words - (words > delta ? delta : 0));
    wordCounts.push_back(0x80000 + 13);
    for (const bool saturated : {false, true}) {
        std::vector<std::uint8_t> bytes(4 * 0x80010 + 3);
        for (std::uint8_t& byte : bytes) {
            const auto value = static_cast<std::uint8_t>(random());
            byte = saturated ? static_cast<std::uint8_t>(value | 0xF0) : value;
        }
        for (std::size_t words : wordCounts) {
            for (std::size_t alignment = 0; alignment < 4; ++alignment) {
                const Bytes window(bytes.data() + alignment, 4 * words);
                ASSERT_EQ(romChecksum(window), referenceChecksum(window))
                    << words << " words at alignment " << alignment << (saturated ? ", 0xFx" : "");
            }
        }
    }
    const std::vector<std::uint8_t> allOnes(0x100000 * 3, 0xFF);
    EXPECT_EQ(romChecksum(allOnes), referenceChecksum(allOnes));
}

// The columns are added up and begun again past 8 MB (65,536 rows of 32 words): the sum stays
// exact on either side of that point.
TEST(RomChecksum, GivesTheStraightSumOverMoreWordsThanAColumnHolds) {
    std::vector<std::uint8_t> bytes(0x900000 + 0x1000);
    for (std::size_t k = 0; k < bytes.size(); ++k)
        bytes[k] = static_cast<std::uint8_t>(0xF0 | (k * 7));
    for (const std::size_t size : {std::size_t{0x800000}, std::size_t{0x804000}, bytes.size()}) {
        const Bytes window = Bytes(bytes).first(size);
        EXPECT_EQ(romChecksum(window), referenceChecksum(window)) << size;
    }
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
        const ChecksumResult judged = judgeRomSum(romChecksum(c.bytes), c.noChecksum, 0xABCD);
        EXPECT_EQ(judged.verdict, c.verdict);
        EXPECT_EQ(judged.verdictText, c.text);
    }
}

}  // namespace
}  // namespace vindle
