// SPDX-License-Identifier: MIT
#include "modules/rom_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/image_builder.h"

namespace vindle {
namespace {

using testing::ChecksumFix;
using testing::ImageBuilder;

constexpr std::size_t textAt = 0x100;
constexpr std::size_t nameCapacity = 32;
constexpr std::size_t idCapacity = 69;
const std::string earlier = "earlier contents";

// A small image holding one NUL-terminated text at textAt.
std::vector<std::uint8_t> imageWithText(const std::string& text) {
    return ImageBuilder(0x400).checksum(ChecksumFix::Leave).text(textAt, text).build();
}

struct TextCase {
    const char* label;
    std::string text;
    std::size_t capacity;
    bool isExtended;
    bool accepted;
    // What the field holds afterwards: the stored text, the earlier contents after a length
    // refusal, or nothing to check after a refusal by character.
    std::optional<std::string> field;
};

class RomTextTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(RomTextTest, AcceptsOrRefuses) {
    const TextCase& c = GetParam();
    const std::vector<std::uint8_t> image = imageWithText(c.text);
    std::string field = earlier;
    EXPECT_EQ(checkRomText(image, textAt, c.capacity, c.isExtended, field), c.accepted);
    if (c.field) {
        EXPECT_EQ(field, *c.field);
    }
}

const std::string s32(32, 'n');
const std::string s33(33, 'n');
const std::string s69(69, 'v');
const std::string s70(70, 'v');

// clang-format off
const TextCase textCases[] = {
    // Length limits: 5 up to the capacity; a refusal by length leaves the field alone.
    {"FourBytes", "exec", nameCapacity, false, false, earlier},
    {"FourBytesAsId", "exec", idCapacity, false, false, earlier},
    {"EmptyText", "", nameCapacity, false, false, earlier},
    {"FiveBytes", "exec.", nameCapacity, false, true, "exec."},
    {"NameOfCapacity", s32, nameCapacity, false, true, s32},
    {"NameOverCapacity", s33, nameCapacity, false, false, earlier},
    {"IdOfCapacity", s69, idCapacity, false, true, s69},
    {"IdOverCapacity", s70, idCapacity, false, false, earlier},
    {"LongNameFitsIdCapacity", s33, idCapacity, false, true, s33},
    // Line breaks cut the stored text, but the length limit counts every byte.
    {"CrLfCut", "exec 40.10 (15.3.93)\r\n", idCapacity, false, true, "exec 40.10 (15.3.93)"},
    {"LfCut", "intuition.library\n", nameCapacity, false, true, "intuition.library"},
    {"CrAfterFifth", "abcde\rfghij", nameCapacity, false, true, "abcde"},
    {"BreakAfterThird", "abc\ndefghijklm", nameCapacity, false, false, std::nullopt},
    {"BreakAfterFourth", "abcd\r\nefgh", nameCapacity, false, false, std::nullopt},
    {"BreakAtStart", "\nabcdefgh", nameCapacity, false, false, std::nullopt},
    {"TabAfterBreak", "abcde\n\tfg", nameCapacity, false, false, std::nullopt},
    {"SemicolonAfterBreak", "abcde\r\nfg;", nameCapacity, false, false, std::nullopt},
    {"BreakUpToCapacity", "abcde\n" + std::string(26, 'x'), nameCapacity, false, true, "abcde"},
    {"BreakPastCapacity", "abcde\n" + std::string(27, 'x'), nameCapacity, false, false, earlier},
    // Refused characters anywhere in the text.
    {"Apostrophe", "exec's lib", nameCapacity, false, false, std::nullopt},
    {"PlusFirst", "+exec.library", nameCapacity, false, false, std::nullopt},
    {"SemicolonLast", "exec.library;", nameCapacity, false, false, std::nullopt},
    {"OpeningBracket", "exec [40.10]", idCapacity, false, false, std::nullopt},
    {"ClosingBracket", "exec 40.10]", idCapacity, false, false, std::nullopt},
    {"Tab", "exec\t40.10", idCapacity, false, false, std::nullopt},
    {"Del", "exec.library\x7F", nameCapacity, false, false, std::nullopt},
    {"Byte80", "\x80" "exec.library", nameCapacity, false, false, std::nullopt},
    {"CsiFirst", "\x9B" "0;33mexec", idCapacity, false, false, std::nullopt},
    {"ByteFF", "exec\xFFlibrary", nameCapacity, false, false, std::nullopt},
    {"AllAllowedPunctuation", "( ),-./0123456789:_AZaz", nameCapacity, false, true,
     "( ),-./0123456789:_AZaz"},
    // Copyright sign and guillemets: custom 1 MB ROMs only, kept as they stand.
    {"CopyrightIn512K", "exec \xA9 1993", nameCapacity, false, false, std::nullopt},
    {"LeftGuillemetIn512K", "\xAB" "exec.library", nameCapacity, false, false, std::nullopt},
    {"RightGuillemetIn512K", "exec.library\xBB", nameCapacity, false, false, std::nullopt},
    {"CopyrightIn1M", "exec \xA9 1993", nameCapacity, true, true, "exec \xA9 1993"},
    {"GuillemetsIn1M", "\xAB" "exec\xBB", nameCapacity, true, true, "\xAB" "exec\xBB"},
    {"OtherHighByteIn1M", "exec \xAA 1993", nameCapacity, true, false, std::nullopt},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Texts, RomTextTest, ::testing::ValuesIn(textCases),
                         [](const auto& info) { return std::string(info.param.label); });

// The byte table of the text check, typed out range by range.
bool allowedByte(unsigned b, bool isExtended) {
    if (b == 0x20 || b == 0x28 || b == 0x29 || b == 0x5F) return true;
    if ((b >= 0x2C && b <= 0x3A) || (b >= 0x41 && b <= 0x5A) || (b >= 0x61 && b <= 0x7A)) {
        return true;
    }
    return isExtended && (b == 0xA9 || b == 0xAB || b == 0xBB);
}

TEST(RomTextBytes, EveryByteValueAfterFiveLetters) {
    for (bool isExtended : {false, true}) {
        for (unsigned b = 0x01; b <= 0xFF; ++b) {
            SCOPED_TRACE(::testing::Message()
                         << "byte 0x" << std::hex << b << " extended " << isExtended);
            const std::string text = "abcde" + std::string(1, static_cast<char>(b)) + "fg";
            const std::vector<std::uint8_t> image = imageWithText(text);
            std::string field;
            const bool accepted = checkRomText(image, textAt, nameCapacity, isExtended, field);
            if (b == 0x0A || b == 0x0D) {
                EXPECT_TRUE(accepted);
                EXPECT_EQ(field, "abcde");
            } else if (allowedByte(b, isExtended)) {
                EXPECT_TRUE(accepted);
                EXPECT_EQ(field, text);
            } else {
                EXPECT_FALSE(accepted);
            }
        }
    }
}

// Every byte value at every place of a text as long as an ID string can be: the bytes are looked at
// in pieces, and a byte that decides must count wherever it falls in a piece.
TEST(RomTextBytes, EveryPlaceOfALongText) {
    const std::string letters =
        "abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ.-,:/ (";
    ASSERT_EQ(letters.size(), idCapacity);
    for (std::size_t place = 0; place < idCapacity; ++place) {
        for (unsigned b = 0x01; b <= 0xFF; ++b) {
            std::string text = letters;
            text[place] = static_cast<char>(b);
            const std::vector<std::uint8_t> image = imageWithText(text);
            std::string field;
            const bool accepted = checkRomText(image, textAt, idCapacity, false, field);
            if (b == 0x0A || b == 0x0D) {
                ASSERT_EQ(accepted, place >= 5) << "line break at " << place;
                if (accepted) {
                    ASSERT_EQ(field, letters.substr(0, place));
                }
            } else if (allowedByte(b, false)) {
                ASSERT_TRUE(accepted) << "byte 0x" << std::hex << b << " at " << std::dec << place;
                ASSERT_EQ(field, text);
            } else {
                ASSERT_FALSE(accepted) << "byte 0x" << std::hex << b << " at " << std::dec << place;
            }
        }
        // The terminator itself at each place: the text is what comes before it.
        std::string cut = letters.substr(0, place);
        std::string field;
        EXPECT_EQ(checkRomText(imageWithText(cut), textAt, idCapacity, false, field), place >= 5);
    }
}

// A module's texts are kept in place, cut at their capacity, and copied from the image without
// reading past its end.
TEST(RomTextField, HoldsTheTextInPlaceAndReadsNoFurtherThanTheImage) {
    RomText<32> name("exec.library");
    EXPECT_EQ(name, "exec.library");
    EXPECT_EQ(name.size(), 12u);
    name = std::string(40, 'x');
    EXPECT_EQ(name.view(), std::string(32, 'x'));

    for (const std::size_t length : {5u, 15u, 16u, 17u, 31u, 32u}) {
        // The text and its NUL end the image exactly; the image is a block of its own size.
        const std::string text(length, 'n');
        std::vector<std::uint8_t> image(text.begin(), text.end());
        image.push_back(0);
        RomText<32> field = "earlier";
        EXPECT_TRUE(checkRomText(image, 0, 32, false, field)) << length;
        EXPECT_EQ(field, text);
        const RomText<32> copy = field;
        EXPECT_EQ(copy, field);
    }
    const std::vector<std::uint8_t> refused = {'a', 'b', 'c', ';', 'e', 'f', 0};
    RomText<69> field = "earlier";
    EXPECT_FALSE(checkRomText(refused, 0, 69, false, field));
    EXPECT_EQ(field, "earlier");
}

// A text that runs into the end of the image has no terminator and is refused. The byte after the
// image's end is a NUL, so a check that read past the end would accept the text.
TEST(RomTextImageEnd, TextWithoutNulBeforeImageEndIsRefused) {
    struct EndCase {
        const char* label;
        std::size_t textLength;
        std::size_t capacity;
    };
    const EndCase cases[] = {
        {"short name", 8, nameCapacity},    {"name of capacity", 32, nameCapacity},
        {"one piece", 16, idCapacity},      {"a piece and a byte", 17, idCapacity},
        {"id of capacity", 69, idCapacity}, {"longer than capacity", 100, nameCapacity},
        {"one byte", 1, nameCapacity},
    };
    for (const EndCase& c : cases) {
        SCOPED_TRACE(c.label);
        constexpr std::size_t imageSize = 0x200;
        std::vector<std::uint8_t> backing(imageSize + 1, 0);
        const std::size_t offset = imageSize - c.textLength;
        for (std::size_t i = offset; i < imageSize; ++i)
            backing[i] = 'a';
        const Bytes image(backing.data(), imageSize);
        std::string field = earlier;
        EXPECT_FALSE(checkRomText(image, offset, c.capacity, false, field));
    }
}

TEST(RomTextImageEnd, TextEndingAtLastByteIsAccepted) {
    std::vector<std::uint8_t> image(0x200, 0);
    const std::string text = "exec.library";
    const std::size_t offset = image.size() - text.size() - 1;
    for (std::size_t i = 0; i < text.size(); ++i)
        image[offset + i] = text[i];
    std::string field;
    EXPECT_TRUE(checkRomText(image, offset, nameCapacity, false, field));
    EXPECT_EQ(field, "exec.library");
}

}  // namespace
}  // namespace vindle
