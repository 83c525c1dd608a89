// SPDX-License-Identifier: MIT
// Setting the stored ROM checksum word again: the window the analysis sums comes out right, and
// nothing but that word changes.
#include "forms/checksum_fix.h"

#include <gtest/gtest.h>

#include <random>

#include "analysis/rom_checksum.h"
#include "sequence/analysis.h"
#include "tests/support/image_builder.h"

namespace vindle {
namespace {

using testing::acceptedImage;
using testing::ImageBuilder;

std::vector<std::size_t> changedBytes(const ImageBytes& a, const ImageBytes& b) {
    std::vector<std::size_t> changed;
    for (std::size_t k = 0; k < a.size(); ++k) {
        if (a[k] != b[k]) changed.push_back(k);
    }
    return changed;
}

TEST(ChecksumFix, APatchedImageSumsRightAgainAndIsAcceptedWithOk) {
    struct Case {
        const char* what;
        ImageBytes image;
        std::size_t patchAt;
    };
    // The 1 MB custom image's scan moves to its upper half, so only that half is summed; a patch
    // in the lower half leaves it right.
    const Case cases[] = {
        {"256 KB", acceptedImage(0x40000, 1), 0x2345},
        {"512 KB", acceptedImage(0x80000, 2), 0x7FF00},
        {"1 MB, upper half patched", acceptedImage(0x100000, 3), 0x81234},
        {"512 KB, patched in the stored word itself", acceptedImage(0x80000, 4), 0x7FFE9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ImageBytes patched = c.image;
        patched[c.patchAt] ^= 0x5A;
        const AnalysisOutcome before = analyseImageBytes(patched);
        ASSERT_TRUE(before.succeeded()) << before.failureText();
        ASSERT_EQ(before.value().verdict, ChecksumVerdict::Bad);

        const Outcome<ImageBytes> fixed = fixRomChecksum(patched);
        ASSERT_TRUE(fixed.succeeded());
        const AnalysisOutcome after = analyseImageBytes(fixed.value());
        ASSERT_TRUE(after.succeeded()) << after.failureText();
        EXPECT_EQ(after.value().verdict, ChecksumVerdict::Ok);
        for (std::size_t at : changedBytes(patched, fixed.value()))
            EXPECT_EQ(at / 4, (patched.size() - storedChecksumFromEnd) / 4) << "byte " << at;
    }
}

TEST(ChecksumFix, AnImageThatSumsRightStaysAsItIs) {
    const ImageBytes image = acceptedImage(0x80000, 9);
    EXPECT_TRUE(fixRomChecksum(image).value() == image);
    // The lower half of a 1 MB image whose scan moved up is not summed: a change there needs no
    // new word.
    ImageBytes custom = acceptedImage(0x100000, 9);
    custom[0x7F000] ^= 0x11;
    EXPECT_EQ(checksumWindowOf(custom).offset, 0x80000u);
    EXPECT_TRUE(fixRomChecksum(custom).value() == custom);
}

TEST(ChecksumFix, TheWordCompletesEverySumTheAnalysisCanMeet) {
    // The sum of the other words: none, one wrap-around, and many.
    struct Case {
        const char* what;
        std::vector<std::uint32_t> words;  // the word at index 1 is replaced
        std::uint32_t expected;
    };
    const Case cases[] = {
        {"all zero", {0, 0, 0, 0}, 0xFFFFFFFFu},
        {"already 0xFFFFFFFF", {0xFFFFFFFFu, 0x12345678u, 0, 0}, 0},
        {"a wrap-around", {0xFFFFFFFFu, 0, 0x00000001u, 0}, 0xFFFFFFFEu},
        {"wrap-arounds that wrap once more", {0xFFFFFFFFu, 7, 0xFFFFFFFFu, 0xFFFFFFFFu}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ImageBytes window;
        for (std::uint32_t word : c.words) {
            for (int shift = 24; shift >= 0; shift -= 8)
                window.push_back(static_cast<std::uint8_t>(word >> shift));
        }
        const std::uint32_t word = romChecksumWordFor(window, 4);
        EXPECT_EQ(word, c.expected);
        for (int k = 0; k < 4; ++k)
            window[4 + k] = static_cast<std::uint8_t>(word >> (24 - 8 * k));
        EXPECT_EQ(romChecksum(window), 0xFFFFFFFFu);
    }

    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 generator(seed);
    for (int round = 0; round < 200; ++round) {
        ImageBytes window(4 * (1 + generator() % 4096));
        // Mostly 0xFF bytes, so that the sums wrap around often.
        for (std::uint8_t& b : window)
            b = generator() % 4 == 0 ? static_cast<std::uint8_t>(generator()) : 0xFF;
        const std::size_t at = 4 * (generator() % (window.size() / 4));
        const std::uint32_t word = romChecksumWordFor(window, at);
        for (int k = 0; k < 4; ++k)
            window[at + k] = static_cast<std::uint8_t>(word >> (24 - 8 * k));
        ASSERT_EQ(romChecksum(window), 0xFFFFFFFFu) << "round " << round;
    }
}

TEST(ChecksumFix, OnlyKickstartSizesAreFixed) {
    EXPECT_FALSE(fixRomChecksum(ImageBytes(1000)).succeeded());
    EXPECT_FALSE(fixRomChecksum(ImageBytes(0x40004)).succeeded());
    EXPECT_FALSE(fixRomChecksum(ImageBytes()).succeeded());
}

}  // namespace
}  // namespace vindle
