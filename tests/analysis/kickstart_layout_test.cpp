// SPDX-License-Identifier: MIT
#include "analysis/kickstart_layout.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/support/image_builder.h"

namespace vindle {
namespace {

using testing::ImageBuilder;
using testing::RawTag;

// Each field comes from its own bytes: a decoder that read one field from another's place, or
// a byte short, would give the value of a neighbour.
TEST(KickstartLayout, TheTagDecoderReadsEveryFieldFromItsPlace) {
    // Flags and version are written as raw bytes over the finished tag, since no field of the
    // RawTag sets them here. The tag has to be built before the two bytes go in.
    ImageBuilder builder;
    // The five addresses all differ, so two swapped fields show up as a wrong value.
    const RawTag fields{.startAddress = 0x00F80300,
                        .continueAddress = 0x00F80400,
                        .nameAddress = 0x00F80340,
                        .versionAddress = 0x00F80360,
                        .initAddress = 0x00F80380,
                        .type = 9,
                        .priority = -120};
    builder.tag(0x300, fields).bytes(0x300 + tagField::flags, {0x81, 0x28});
    const std::vector<std::uint8_t> image = builder.build();

    const ResidentTag tag = decodeResidentTag(image, 0x300);
    EXPECT_EQ(tag.matchTag, 0x00F80300u);
    EXPECT_EQ(tag.endSkip, 0x00F80400u);
    EXPECT_EQ(tag.flags, 0x81);
    EXPECT_EQ(tag.version, 0x28);
    EXPECT_EQ(tag.type, 9);
    // The signed read matters: -120 is stored as the byte 0x88, which an unsigned read would turn
    // into 136.
    EXPECT_EQ(tag.priority, -120);
    EXPECT_EQ(tag.nameAddress, 0x00F80340u);
    EXPECT_EQ(tag.idStringAddress, 0x00F80360u);
    EXPECT_EQ(tag.initAddress, 0x00F80380u);
}

TEST(KickstartLayout, TheTagEndsWithItsInitAddress) {
    // The two checks together fix the offsets: a four-byte init address that ends at 26 has to
    // start at 22.
    EXPECT_EQ(tagField::init + 4, residentTagSize);
    EXPECT_EQ(residentTagSize, 26u);
}

TEST(KickstartLayout, KeyAndStoredChecksumLieWhereTheImageSizeSaysTheyDo) {
    EXPECT_EQ(keyOffsetFor(imageSize256K), 12u);
    EXPECT_EQ(keyOffsetFor(imageSize512K), 12u);
    // In a 1 MB image the key counts from the upper half: 0x80000 + 12 = 0x8000C.
    EXPECT_EQ(keyOffsetFor(imageSize1M), 0x8000Cu);
    // For all three sizes the stored checksum lies 24 bytes before the end, as in 0x40000 - 0x18 =
    // 0x3FFE8.
    EXPECT_EQ(storedChecksumOffset(imageSize256K), 0x3FFE8u);
    EXPECT_EQ(storedChecksumOffset(imageSize512K), 0x7FFE8u);
    EXPECT_EQ(storedChecksumOffset(imageSize1M), 0xFFFE8u);

    const std::vector<std::uint8_t> image =
        ImageBuilder(0x40000).storedChecksum(0x3A284FF8).build();
    EXPECT_EQ(storedChecksumOf(image), 0x3A284FF8u);
}

TEST(KickstartLayout, TheSignatureTableSaysHowEachSignaturePasses) {
    struct Case {
        FourBytes bytes;
        const KnownSignature* expected;
    };
    // The expected values are addresses of table entries, so a match on the wrong entry fails too.
    // The fifth case differs from a known signature in its last byte alone, which shows that all
    // four bytes count.
    const Case cases[] = {
        {{0x11, 0x11, 0x4E, 0xF9}, &kickstartSignatures[0]},
        {{0x11, 0x14, 0x4E, 0xF9}, &kickstartSignatures[1]},
        {{0x11, 0x16, 0x4E, 0xF9}, &kickstartSignatures[2]},
        {{0x11, 0x09, 0x4E, 0xF9}, &kickstartSignatures[3]},
        {{0x11, 0x14, 0x4E, 0xF8}, nullptr},
        {{0x00, 0x00, 0xFF, 0xFF}, nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(findKnownSignature(c.bytes), c.expected);
    EXPECT_EQ(kickstartSignatures[0].use, SignatureUse::AnySize);
    EXPECT_EQ(kickstartSignatures[1].use, SignatureUse::AnySize);
    EXPECT_EQ(kickstartSignatures[2].use, SignatureUse::ExceptionOnly);
    EXPECT_EQ(kickstartSignatures[3].use, SignatureUse::ExtendedOnly);
}

}  // namespace
}  // namespace vindle
