// SPDX-License-Identifier: MIT
#include "modules/resident_modules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "analysis/catalogue.h"
#include "tests/support/image_builder.h"

namespace vindle {
namespace {

using testing::ChecksumFix;
using testing::ImageBuilder;
using testing::ModuleSpec;
using testing::RawTag;

// Checks the byte search and the scan that finds resident modules in Kickstart images.
// ImageBuilder makes an image, a test overwrites fields where it wants a defect, and scan() passes
// the finished bytes on with a catalogue row, a variant code and the expected number of modules.
// What comes back is either a module table or a failure, whose text failureOf() returns for an
// exact comparison. The case tables pair images with rows because the mapping address and the
// exceptions granted to particular modules depend on the row and variant code, and in part on the
// image size.
constexpr std::size_t size256K = 0x40000;
constexpr std::size_t size512K = 0x80000;
constexpr std::size_t size1M = 0x100000;
constexpr unsigned plainRow = kick3_1_40_63;  // no exception of the scanner names it
constexpr unsigned noRow = unknownRomIndex;   // a 1 MB image that matches no catalogue row

const char* const notFound = "\nResident modules not found.\nThis is not Kickstart image.";
const char* const tooShort = "\nToo short resident module tag.\nThis is not Kickstart image.";
// The limit depends on the image size: 45 modules for the 256 KB and 512 KB images here, 70 for a
// 1 MB image.
const char* const tooMany45 =
    "\nToo many resident modules (max 45).\nOnly original Kickstarts are supported.";
const char* const tooMany70 = "\nToo many resident modules (max 70).\nThis limit can be enlarged.";
const char* const missingTag = "\nMissing valid resident module tag.\nMaybe image is corrupted.";
const char* const wrongNumber =
    "\nWrong number of resident modules.\nOnly original Kickstarts are supported.";

// The offset is six upper-case hex digits and points at the start address field, two bytes into
// the first tag: a tag at 0x100 gives "000102".
std::string baseAddressText(const char* offset) {
    return std::string("Invalid Kickstart base address.\nMaybe image is corrupted.\nOffset: ") +
           offset;
}

// For a bad address the offset is that of the field inside the tag: start address at +2, continue
// address at +6, name at +14, ID string at +18, init code at +22. For a bad string it is the
// offset of the string itself, so a name at 0x7100 gives "007100" wherever its tag lies.
std::string invalidModule(const char* what, const char* offset) {
    return std::string("Invalid module ") + what +
           ".\nMaybe image is corrupted.\nOffset: " + offset;
}

// Scanner images carry no checksum word, so no stray 0x4AFC can appear in one.
ImageBuilder imageOf(std::size_t size) {
    ImageBuilder builder(size);
    builder.checksum(ChecksumFix::Leave);
    return builder;
}

// The 1 MB flag is derived from the image's length, so a case cannot pass a flag that contradicts
// its image.
ScanOutcome scan(const std::vector<std::uint8_t>& image, unsigned row, unsigned variantCode,
                 unsigned expectedModules) {
    return scanResidentModules({image, image.size() == size1M, row, variantCode, expectedModules});
}

// The placeholder equals none of the expected texts, so a scan that succeeds against expectation
// shows up as a plain mismatch, and the failure text is not asked of an outcome that has none.
std::string failureOf(const ScanOutcome& outcome) {
    return outcome.succeeded() ? "(scan succeeded)" : outcome.shownFailureText();
}

// A tag at offset with continue scan address end, pointing at a name and an ID string that
// writeTexts puts at textArea (outside the module, where no search reaches a match word).
RawTag tagAt(const ImageBuilder& b, std::size_t offset, std::size_t end, std::size_t textArea) {
    RawTag tag;
    tag.startAddress = b.addressOf(offset);
    tag.continueAddress = b.addressOf(end);
    tag.nameAddress = b.addressOf(textArea);
    tag.versionAddress = b.addressOf(textArea + 0x40);
    // A tag is 26 bytes long, so this is the first byte behind it, an address inside the image
    // that the scan accepts.
    tag.initAddress = b.addressOf(offset + 26);
    return tag;
}

// The distance of 0x40 must stay the same as in tagAt, which points the ID string address there.
// The name, 12 characters long, ends well before it.
void writeTexts(ImageBuilder& b, std::size_t textArea) {
    b.text(textArea, "exec.library").text(textArea + 0x40, "exec 40.10 (15.3.93)");
}

// One hand-made tag at 0x100 in a 512 KB image mapped at 0xF80000, with its texts at 0x7000;
// change adjusts the fields before it is written.
std::function<void(ImageBuilder&)> oneTag(std::function<void(RawTag&)> change) {
    // The change is captured by copy because the function returned here is kept in the case table
    // and runs long after this call has ended.
    return [change](ImageBuilder& b) {
        RawTag tag = tagAt(b, 0x100, 0x200, 0x7000);
        // Runs after the valid defaults are set and before the tag is written, so a case spoils
        // one field and the scan still gets past the fields checked before it.
        change(tag);
        b.tag(0x100, tag);
        writeTexts(b, 0x7000);
    };
}

// ---------------------------------------------------------------------------------------------
// findBytes

TEST(FindBytes, FindsFirstOccurrenceWhollyInsideWindow) {
    const std::vector<std::uint8_t> pattern{0x4A, 0xFC};
    const std::vector<std::uint8_t> bytes{0x4A, 0x4A, 0xFC, 0x00, 0x4A, 0xFC};
    // The doubled 0x4A makes position 0 a near miss: the search has to try again at the very next
    // byte and return 1, not skip ahead to the match at 4.
    EXPECT_EQ(findBytes(bytes, pattern), 1u);
    // The last byte of the window may be the pattern's last byte.
    EXPECT_EQ(findBytes(Bytes(bytes).subspan(3), pattern), 1u);
    // An occurrence that runs past the window's end is not inside it.
    const std::vector<std::uint8_t> straddling{0x00, 0x4A, 0xFC};
    // The 0xFC still lies in memory right behind the two-byte window, so a search that read past
    // the end would return 1 here.
    EXPECT_EQ(findBytes(Bytes(straddling).first(2), pattern), std::nullopt);
    const std::vector<std::uint8_t> lastIsHalf{0x00, 0x00, 0x00, 0x4A};
    EXPECT_EQ(findBytes(lastIsHalf, pattern), std::nullopt);
}

TEST(FindBytes, ShortOrEmptyWindowYieldsNone) {
    // With a pattern of two bytes, windows of one byte and of none have no position at which it
    // could start.
    const std::vector<std::uint8_t> pattern{0x4A, 0xFC};
    const std::vector<std::uint8_t> one{0x4A};
    EXPECT_EQ(findBytes(one, pattern), std::nullopt);
    EXPECT_EQ(findBytes(Bytes(), pattern), std::nullopt);
    // A window as long as the pattern has exactly one possible position, 0.
    const std::vector<std::uint8_t> exact{0x4A, 0xFC};
    EXPECT_EQ(findBytes(exact, pattern), 0u);
}

TEST(FindBytes, AgreesWithAPlainSearchOverCodeLikeBytes) {
    // Windows from empty to a few blocks long, cut from bytes dense with first bytes of the
    // pattern and a few whole patterns, at every start: every block edge and every position of a
    // match relative to the window's end is met.
    std::mt19937 random(4);
    // The generator above has a fixed seed, so a mismatch comes back with the same bytes on the
    // next run.
    std::vector<std::uint8_t> bytes(700);
    for (std::uint8_t& byte : bytes) {
        const unsigned roll = random() % 100;
        // About one byte in five is 0x4A and one in twenty 0xFC; the rest come from a second draw
        // cut to its low eight bits, which can yield those two values as well.
        byte = roll < 20 ? 0x4A : roll < 25 ? 0xFC : static_cast<std::uint8_t>(random());
    }
    // The reference the real search is measured against: it tries the positions in order and
    // returns the first at which the whole pattern fits and matches.
    const auto plainSearch = [](Bytes window, Bytes pattern) -> std::optional<std::size_t> {
        // Written as a sum because the sizes are unsigned: window.size() - pattern.size() would
        // wrap round to a huge number for a window shorter than the pattern.
        for (std::size_t at = 0; at + pattern.size() <= window.size(); ++at) {
            if (std::equal(pattern.begin(), pattern.end(), window.begin() + at)) return at;
        }
        return std::nullopt;
    };
    // Lengths one to four. The third pattern ends with its own first byte, so its occurrences can
    // overlap.
    const std::vector<std::vector<std::uint8_t>> patterns{
        {0x4A, 0xFC}, {0xFC}, {0x4A, 0xFC, 0x4A}, {0xFC, 0x4A, 0xFC, 0x00}};
    for (const auto& pattern : patterns) {
        for (std::size_t start = 0; start < 200; ++start) {
            // The step is 1 for lengths below 8 and then grows by about an eighth of the length:
            // 8, 10, 12, 14, 16, 19. Short windows are thus met at every length without the loop
            // becoming slow. The bound keeps subspan inside the bytes.
            for (std::size_t length = 0; start + length <= bytes.size(); length += 1 + length / 8) {
                const Bytes window = Bytes(bytes).subspan(start, length);
                ASSERT_EQ(findBytes(window, pattern), plainSearch(window, pattern))
                    << "pattern of " << pattern.size() << " at " << start << ", length " << length;
            }
        }
    }
    // One match in a long window of near misses, at every position a block can hold it.
    std::vector<std::uint8_t> nearMisses(300, 0x4A);
    // Stops one short of the end, since the match needs a second byte: the last position tried is
    // 298 of 300.
    for (std::size_t at = 0; at + 1 < nearMisses.size(); ++at) {
        // A fresh copy for each position, because a 0xFC left from an earlier round would be found
        // first.
        std::vector<std::uint8_t> window = nearMisses;
        // Turns the pair at this position into 0x4A 0xFC, while the other bytes still match the
        // first byte of the pattern and fail on the second.
        window[at + 1] = 0xFC;
        ASSERT_EQ(findBytes(window, patterns[0]), at);
    }
}

// ---------------------------------------------------------------------------------------------
// Failure texts

struct FailureCase {
    // Becomes the last part of the test's name, so it must be unique in the table and consist of
    // characters allowed in an identifier.
    const char* label;
    std::size_t size;
    unsigned row;
    unsigned variantCode;
    // The number of modules the catalogue would give for the row. Where a scan fails before the
    // count is compared, its value does not matter.
    unsigned expectedModules;
    // Receives a builder without modules and puts the defect in, together with whatever must be
    // valid for the scan to reach it.
    std::function<void(ImageBuilder&)> build;
    std::string text;
};

// Adds nothing of its own; it ties the parameter type to the tests, which read their case through
// GetParam().
class ScanFailureTest : public ::testing::TestWithParam<FailureCase> {};

TEST_P(ScanFailureTest, FailsWithItsText) {
    const FailureCase& c = GetParam();
    ImageBuilder builder = imageOf(c.size);
    c.build(builder);
    const std::vector<std::uint8_t> image = builder.build();
    EXPECT_EQ(failureOf(scan(image, c.row, c.variantCode, c.expectedModules)), c.text);
}

// Leaves the image without any match word, which gives the plain "not found" failure.
void nothing(ImageBuilder&) {}

const FailureCase failureCases[] = {
    {"NoMatchWord", size512K, plainRow, 0, 43, nothing, notFound},
    {"HalfMatchWordAsLastByte", size512K, plainRow, 0, 43,
     [](ImageBuilder& b) { b.bytes(size512K - 1, {0x4A}); }, notFound},
    {"FirstMatchTooShort", size512K, plainRow, 0, 43,
     [](ImageBuilder& b) {
         // One byte short of the 26 a tag needs, so the match is refused before its fields are
         // looked at.
         b.bytes(size512K - 25, {0x4A, 0xFC});
     },
     tooShort},
    {"FirstMatchIsLastTwoBytes", size512K, plainRow, 0, 43,
     [](ImageBuilder& b) {
         // Here nothing at all follows the match word, so reading even the start address would run
         // past the image.
         b.bytes(size512K - 2, {0x4A, 0xFC});
     },
     tooShort},
    {"FirstMatchOf26BytesIsChecked", size512K, plainRow, 0, 43,
     [](ImageBuilder& b) {
         // Exactly enough room for a tag, so the scan goes on to the start address. The match lies
         // at 0x80000 - 26 = 0x7FFE6 and the field two bytes later, at 0x7FFE8. The case writes no
         // address there, which makes the base address wrong.
         b.bytes(size512K - 26, {0x4A, 0xFC});
     },
     baseAddressText("07FFE8")},
    {"LaterMatchTooShort", size512K, plainRow, 0, 1,
     [](ImageBuilder& b) {
         // The valid module comes first so that the short tag is a later match; the outcome must
         // be the same as for a first match.
         b.module().bytes(size512K - 25, {0x4A, 0xFC});
     },
     tooShort},
    {"LaterMatchIsLastTwoBytes", size512K, plainRow, 0, 1,
     [](ImageBuilder& b) {
         b.module().bytes(size512K - 2, {0x4A, 0xFC});
     },
     tooShort},
    {"BaseAddress", size512K, plainRow, 0, 1, [](ImageBuilder& b) { b.base(0xFC0000).module(); },
     baseAddressText("000102")},
    {"TooMany45NoTag", size512K, plainRow, 0, 45,
     [](ImageBuilder& b) {
         // The match word after the last module has no valid tag behind it. That the limit is
         // reported all the same shows that it is checked before the fields of the 46th match.
         b.modules(45).bytes(b.cursor(), {0x4A, 0xFC});
     },
     tooMany45},
    {"TooMany45ValidTag", size256K, 3, 0, 46, [](ImageBuilder& b) { b.modules(46); }, tooMany45},
    {"TooMany70", size1M, noRow, 0, 70,
     [](ImageBuilder& b) {
         // The same check for a 1 MB image, with the bare match word as the 71st match.
         b.modules(70).bytes(b.cursor(), {0x4A, 0xFC});
     },
     tooMany70},
    {"TooMany70OverBothHalves", size1M, noRow, 0, 70,
     [](ImageBuilder& b) {
         // The 70 are counted over the whole file and not per half: neither half comes near the
         // limit by itself.
         b.modules(35).at(0x80100).modules(35).bytes(b.cursor(), {0x4A, 0xFC});
     },
     tooMany70},
    // A tag at offset 0 that names its own address, which is mappedBase and so outside.
    {"StartAddressEqualToBase", size512K, plainRow, 0, 1,
     [](ImageBuilder& b) {
         RawTag tag = tagAt(b, 0, 0x100, 0x7000);
         tag.startAddress = 0xF80000;
         b.tag(0, tag);
         writeTexts(b, 0x7000);
     },
     invalidModule("start address", "000002")},
    {"StartAddressOfAnotherOffset", size512K, plainRow, 0, 1,
     oneTag([](RawTag& t) { t.startAddress = 0xF80200; }),
     invalidModule("start address", "000102")},
    {"StartAddressPastImageEnd", size512K, plainRow, 0, 2,
     [](ImageBuilder& b) {
         // The valid first module settles the mapping, so the second tag is judged against it. A
         // 512 KB image at 0xF80000 ends at 0xFFFFFF, and 0x1000000 is the first address past it.
         b.module();
         RawTag tag = tagAt(b, 0x300, 0x400, 0x7000);
         tag.startAddress = 0x1000000;
         b.tag(0x300, tag);
         writeTexts(b, 0x7000);
     },
     invalidModule("start address", "000302")},
    {"ContinueAddress25BytesOn", size512K, plainRow, 0, 1,
     oneTag([](RawTag& t) { t.continueAddress = 0xF80100 + 25; }),
     invalidModule("continue scan address", "000106")},
    {"ContinueAddressZero", size512K, plainRow, 0, 1,
     oneTag([](RawTag& t) { t.continueAddress = 0; }),
     invalidModule("continue scan address", "000106")},
    {"ContinueAddressPastImageEnd", size512K, plainRow, 0, 1,
     oneTag([](RawTag& t) { t.continueAddress = 0x1000000; }),
     invalidModule("continue scan address", "000106")},
    {"NameAddressZero", size512K, plainRow, 0, 1, oneTag([](RawTag& t) { t.nameAddress = 0; }),
     invalidModule("name address", "00010E")},
    {"NameAddressIsBase", size512K, plainRow, 0, 1,
     oneTag([](RawTag& t) { t.nameAddress = 0xF80000; }), invalidModule("name address", "00010E")},
    {"NameStringOf4", size512K, plainRow, 0, 1,
     [](ImageBuilder& b) {
         oneTag([](RawTag& t) { t.nameAddress = 0xF87100; })(b);
         // Four characters are too few for a name, although the address pointing at them is valid.
         // The failure therefore gives the offset of the string and not that of the field.
         b.text(0x7100, "exec");
     },
     invalidModule("name string", "007100")},
    {"NameStringOf33", size512K, plainRow, 0, 1,
     [](ImageBuilder& b) {
         oneTag([](RawTag& t) { t.nameAddress = 0xF87100; })(b);
         // One character more than the longest accepted name, which is 32.
         b.text(0x7100, std::string(33, 'n'));
     },
     invalidModule("name string", "007100")},
    {"VersionAddressZero", size512K, plainRow, 0, 1,
     oneTag([](RawTag& t) { t.versionAddress = 0; }), invalidModule("version address", "000112")},
    {"VersionStringRefusedChar", size512K, plainRow, 0, 1,
     [](ImageBuilder& b) {
         oneTag([](RawTag& t) { t.versionAddress = 0xF87100; })(b);
         // Long enough, but the semicolon is not among the characters an ID string may hold.
         b.text(0x7100, "exec;40.10");
     },
     invalidModule("version string", "007100")},
    {"VersionStringOf70", size512K, plainRow, 0, 1,
     [](ImageBuilder& b) {
         oneTag([](RawTag& t) { t.versionAddress = 0xF87100; })(b);
         // One character more than the longest accepted ID string, which is 69.
         b.text(0x7100, std::string(70, 'v'));
     },
     invalidModule("version string", "007100")},
    {"InitAddressZero", size512K, plainRow, 0, 1, oneTag([](RawTag& t) { t.initAddress = 0; }),
     invalidModule("init code address", "000116")},
    {"InitAddressIsBase", size512K, plainRow, 0, 1,
     oneTag([](RawTag& t) { t.initAddress = 0xF80000; }),
     invalidModule("init code address", "000116")},
    {"TooFewModules", size512K, plainRow, 0, 4, [](ImageBuilder& b) { b.modules(3); }, wrongNumber},
    {"TooManyModulesForRow", size512K, plainRow, 0, 2, [](ImageBuilder& b) { b.modules(3); },
     wrongNumber},
    // 1 MB images: the upper half is mapped at 0xF80000 once a match lies beyond 0x7FFFF, and
    // every offset printed is an offset into the whole file.
    {"UpperHalfFirstFailsBase", size1M, noRow, 0, 0,
     [](ImageBuilder& b) { b.at(0x80100).module(); }, baseAddressText("080102")},
    {"UpperTagWithLowerMapping", size1M, noRow, 0, 0,
     [](ImageBuilder& b) {
         // A module in the lower half first, so the mapping at 0xE00000 is already in force when
         // the upper tag is met.
         b.module();
         RawTag tag = tagAt(b, 0x80100, 0x80200, 0x87000);
         // The address this offset would have if the whole file were still mapped at 0xE00000. For
         // a tag beyond 0x7FFFF the scan expects 0xF80100 instead.
         tag.startAddress = 0xE80100;
         b.tag(0x80100, tag);
         writeTexts(b, 0x87000);
     },
     invalidModule("start address", "080102")},
    // The upper half begins at offset 0x80000, whose address 0xF80000 is mappedBase itself.
    {"TagAtFirstByteOfUpperHalf", size1M, noRow, 0, 0,
     [](ImageBuilder& b) {
         b.module();
         RawTag tag = tagAt(b, 0x80000, 0x80100, 0x87000);
         tag.startAddress = 0xE80000;
         b.tag(0x80000, tag);
         writeTexts(b, 0x87000);
     },
     invalidModule("start address", "080002")},
    {"UpperTagNamingLowerHalfText", size1M, noRow, 0, 0,
     [](ImageBuilder& b) {
         b.module();
         // Puts a valid name at the lower-half offset, so the refusal can only come from its
         // address and not from the text found there.
         writeTexts(b, 0x7000);
         RawTag tag = tagAt(b, 0x80100, 0x80200, 0x87000);
         // Offset 0x7000 under the lower mapping. It lies below 0xF80000, and a tag of the upper
         // half may not point there.
         tag.nameAddress = 0xE07000;
         b.tag(0x80100, tag);
         writeTexts(b, 0x87000);
     },
     invalidModule("name address", "08010E")},
    {"UpperTagNameString", size1M, noRow, 0, 0,
     [](ImageBuilder& b) {
         b.module();
         b.tag(0x80100, tagAt(b, 0x80100, 0x80200, 0x87000));
         writeTexts(b, 0x87000);
         // Must come after writeTexts, which would otherwise put the valid name back over this
         // short one.
         b.text(0x87000, "exec");
     },
     invalidModule("name string", "087000")},
};

// The label alone serves as the name of the test, so a failing case can be found in the table
// directly.
INSTANTIATE_TEST_SUITE_P(Texts, ScanFailureTest, ::testing::ValuesIn(failureCases),
                         [](const auto& info) { return std::string(info.param.label); });

// ---------------------------------------------------------------------------------------------
// Accepted tags and their fields

TEST(ScanModules, StoresTheFieldsOfEveryTag) {
    ImageBuilder b = imageOf(size512K);
    // The greatest lengths accepted, 32 for a name and 69 for an ID string; one more of either is
    // among the failure cases.
    const std::string name32(32, 'n');
    const std::string id69(69, 'v');
    // The line break at the end of the ID string is in the image but not in the expected table:
    // the scan drops it, whether it is a carriage return with a line feed or, as in the next
    // module, a line feed alone.
    b.module({.name = "exec.library",
              .idString = "exec 40.10 (15.3.93)\r\n",
              .type = 9,
              .priority = 127,
              .length = 0x200});
    // The type is kept as the raw byte, so 0x81 must come back unchanged, and the priority is read
    // as signed.
    b.module({.name = "expansion.library",
              .idString = "expansion 40.2 (16.2.93)\n",
              .type = 0x81,
              .priority = -1,
              .length = 0x80});
    b.module({.name = name32, .idString = id69, .type = 0xFF, .priority = -128, .length = 0x100});
    // A match word inside a module is never looked at: the search resumes at the module's end.
    b.bytes(0x180, {0x4A, 0xFC});
    const std::vector<std::uint8_t> image = b.build();

    const ScanOutcome outcome = scan(image, plainRow, 0, 3);
    ASSERT_TRUE(outcome.succeeded()) << outcome.shownFailureText();
    // Modules follow each other from 0x100, so the lengths give the offsets: 0x100 + 0x200 =
    // 0x300, + 0x80 = 0x380, + 0x100 = 0x480. An address is the start offset plus 0xF80000.
    const ModuleTable expected{
        {0x100, 0x300, 0xF80100, 9, 127, "exec.library", "exec 40.10 (15.3.93)"},
        {0x300, 0x380, 0xF80300, 0x81, -1, "expansion.library", "expansion 40.2 (16.2.93)"},
        {0x380, 0x480, 0xF80380, 0xFF, -128, name32, id69},
    };
    EXPECT_EQ(outcome.value().modules, expected);
    // For a 512 KB image there is no half to choose, so the result covers the image from its first
    // byte to its last.
    EXPECT_EQ(outcome.value().halfOffset, 0u);
    EXPECT_EQ(outcome.value().size, 0x80000u);
}

TEST(ScanModules, ContinueAddressBounds) {
    struct EndCase {
        const char* label;
        // Written into the tag as an address; the scan has to turn it into the end offset below by
        // taking off 0xF80000.
        std::uint32_t continueAddress;
        std::uint32_t endOffset;
    };
    // The two ends of the accepted range. 25 bytes on would end inside the tag itself, and
    // 0x1000000 lies past the image; both are among the failure cases. 0xFFFFFF - 0xF80000 gives
    // 0x7FFFF.
    const EndCase cases[] = {
        {"26 bytes on", 0xF80100 + 26, 0x100 + 26},
        {"last byte of the image", 0xFFFFFF, 0x7FFFF},
    };
    for (const EndCase& c : cases) {
        SCOPED_TRACE(c.label);
        ImageBuilder b = imageOf(size512K);
        // Capturing by reference is sound here because the function is called at once, while the
        // case is still in scope.
        oneTag([&](RawTag& t) { t.continueAddress = c.continueAddress; })(b);
        const std::vector<std::uint8_t> image = b.build();
        const ScanOutcome outcome = scan(image, plainRow, 0, 1);
        ASSERT_TRUE(outcome.succeeded()) << outcome.shownFailureText();
        ASSERT_EQ(outcome.value().modules.size(), 1u);
        EXPECT_EQ(outcome.value().modules[0].endOffset, c.endOffset);
    }
}

TEST(ScanModules, AcceptsFortyFiveAndSeventy) {
    ImageBuilder small = imageOf(size512K);
    // The limit itself is still accepted; the 46th match is what fails.
    const std::vector<std::uint8_t> image512 = small.modules(45).build();
    const ScanOutcome outcome512 = scan(image512, plainRow, 0, 45);
    ASSERT_TRUE(outcome512.succeeded()) << outcome512.shownFailureText();
    EXPECT_EQ(outcome512.value().modules.size(), 45u);

    ImageBuilder large = imageOf(size1M);
    // With 0x100 bytes per module the 70 end at 0x4700, so they stay in the lower half and the
    // mapping does not change.
    const std::vector<std::uint8_t> image1M = large.modules(70).build();
    const ScanOutcome outcome1M = scan(image1M, noRow, 0, 0);
    ASSERT_TRUE(outcome1M.succeeded()) << outcome1M.shownFailureText();
    EXPECT_EQ(outcome1M.value().modules.size(), 70u);
}

// ---------------------------------------------------------------------------------------------
// Base address

struct BaseCase {
    std::size_t size;
    unsigned row;
    unsigned variantCode;
    // The address at which an image of this size, row and variant must be mapped.
    std::uint32_t base;
    // An address the scan must refuse for this case, in most rows one that is right for some other
    // image.
    std::uint32_t wrongBase;
};

// Runs the same check over the rows, variants and sizes that decide where an image is mapped.
class BaseAddressTest : public ::testing::TestWithParam<BaseCase> {};

TEST_P(BaseAddressTest, FirstTagDecidesTheMapping) {
    const BaseCase& c = GetParam();
    ImageBuilder right = imageOf(c.size);
    const std::vector<std::uint8_t> image = right.base(c.base).module().build();
    const ScanOutcome outcome = scan(image, c.row, c.variantCode, 1);
    ASSERT_TRUE(outcome.succeeded()) << outcome.shownFailureText();
    ASSERT_EQ(outcome.value().modules.size(), 1u);
    // The builder puts its first module at offset 0x100, so its address shows the base directly.
    EXPECT_EQ(outcome.value().modules[0].address, c.base + 0x100);

    ImageBuilder wrong = imageOf(c.size);
    // The size, row, variant and expected count stay the same, so the base alone can make this
    // scan fail. The offset is that of the first tag's start address, 0x100 + 2.
    const std::vector<std::uint8_t> wrongImage = wrong.base(c.wrongBase).module().build();
    EXPECT_EQ(failureOf(scan(wrongImage, c.row, c.variantCode, 1)), baseAddressText("000102"));
}

// clang-format off
const BaseCase baseCases[] = {
    {size256K, kick0_7,                 0, 0xFC0000, 0xF00000},
    {size256K, kick3_5_44_1,            0, 0xFC0000, 0xF00000},
    {size256K, cdtvExtended1_0_34_1001, 0, 0xF00000, 0xFC0000},
    {size256K, cdtvExtended3_2_37_202,  0, 0xF00000, 0xFC0000},
    {size1M,   noRow,                   0, 0xE00000, 0xF80000},
    {size1M,   kick2_04_37_175,         1, 0xE00000, 0x200000},
    {size512K, cd32Extended3_1_40_60,   0, 0xE00000, 0xF80000},
    {size512K, kick1_4alpha18_36_20,    0, 0x200000, 0xF80000},
    {size512K, kick2_0beta_36_67,       0, 0x200000, 0xF80000},
    {size512K, kick2_0x_37_92,          0, 0x200000, 0xF80000},
    {size512K, kick2_0x_37_210,         1, 0x200000, 0xF80000},
    {size512K, kick2_04_37_175,         0, 0xF80000, 0x200000},
    {size512K, kick2_04_37_175,         1, 0x200000, 0xF80000},
    {size512K, kick3_1_40_62,           1, 0x200000, 0xF80000},
    {size512K, kick3_1_40_62,           0, 0xF80000, 0x200000},
    {size512K, kick3_1_40_68,           1, 0x200000, 0xF80000},
    {size512K, kick3_1_40_68,           2, 0xF80000, 0x200000},
    {size512K, kick3_1beta_40_3,        1, 0x200000, 0xF80000},
    {size512K, kick3_1beta_40_3,        2, 0xF80000, 0x200000},
    {size512K, kick3_1_40_70,           2, 0x200000, 0xF80000},
    {size512K, kick3_1_40_70,           1, 0xF80000, 0x200000},
    {size512K, kick2_0beta_36_28,       0, 0xF80000, 0x200000},
    {size512K, kick3_1_40_63,           0, 0xF80000, 0xFC0000},
    {size512K, kick3_1beta_40_9,        3, 0xF80000, 0xE00000},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Rows, BaseAddressTest, ::testing::ValuesIn(baseCases),
                         [](const auto& info) {
                             // Size, row and variant together make the name unique; one row
                             // appears with several variants, and kick2_04_37_175 also with two
                             // sizes.
                             const BaseCase& c = info.param;
                             return std::to_string(c.size / 1024) + "K_row" +
                                    std::to_string(c.row) + "_variant" +
                                    std::to_string(c.variantCode);
                         });

// ---------------------------------------------------------------------------------------------
// False tags

struct FalseTagCase {
    std::size_t size;
    unsigned row;
    // How many valid modules come before the false match. The exception holds for particular
    // numbers, so the same row can pass with 16 and fail with 15.
    unsigned k;
    unsigned variantCode;
};

// k valid modules, then a match word whose start address names the first module's address
// instead of its own, at the end of the last module. Returns the offset of the false match.
std::size_t withFalseTag(ImageBuilder& b, unsigned k) {
    b.modules(k);
    // The end of the last module, where the search resumes, so the false match is the next one it
    // meets. With 16 modules this is 0x100 + 16 * 0x100 = 0x1100.
    const std::size_t at = b.cursor();
    b.bytes(at, {0x4A, 0xFC}).be32(at + 2, b.addressOf(0x100));
    return at;
}

// Both images end at the top of the 24-bit address space: 0x1000000 - 0x40000 is 0xFC0000, and
// 0x1000000 - 0x80000 is 0xF80000.
std::uint32_t baseFor(std::size_t size) {
    return size == size256K ? 0xFC0000 : 0xF80000;
}

// Runs over the combinations of row, number of modules and variant for which the scan passes over
// a false match. The two tests differ in whether a valid module follows it.
class FalseTagTest : public ::testing::TestWithParam<FalseTagCase> {};

TEST_P(FalseTagTest, SkippedMatchLeavesNoGap) {
    const FalseTagCase& c = GetParam();
    ImageBuilder b = imageOf(c.size);
    // This row is mapped at 0xE00000 although its image is 512 KB, so the size alone cannot give
    // the base. It is set before the modules are placed, since their tags hold absolute addresses.
    b.base(c.row == cd32Extended3_1_40_60 ? 0xE00000 : baseFor(c.size));
    const std::size_t falseAt = withFalseTag(b, c.k);
    // Leaves a space of 0x40 bytes, so the scan has to search on from the false match and cannot
    // just continue at the end of the last module.
    b.at(falseAt + 0x40).module();
    const std::vector<std::uint8_t> image = b.build();
    // The expected number is that of the valid modules, k before the false match and one after;
    // the skipped match is not counted.
    const ScanOutcome outcome = scan(image, c.row, c.variantCode, c.k + 1);
    ASSERT_TRUE(outcome.succeeded()) << outcome.shownFailureText();
    ASSERT_EQ(outcome.value().modules.size(), c.k + 1);
    // The false match begins where module k - 1 ends, and that module is 0x100 bytes long. The
    // module behind the false match must then take index k, with no empty entry between them.
    EXPECT_EQ(outcome.value().modules[c.k - 1].startOffset, falseAt - 0x100);
    EXPECT_EQ(outcome.value().modules[c.k].startOffset, falseAt + 0x40);
}

TEST_P(FalseTagTest, SkippedLastMatchIsMissingTag) {
    const FalseTagCase& c = GetParam();
    ImageBuilder b = imageOf(c.size);
    b.base(c.row == cd32Extended3_1_40_60 ? 0xE00000 : baseFor(c.size));
    withFalseTag(b, c.k);
    const std::vector<std::uint8_t> image = b.build();
    // The expected number is k and k modules are valid, yet the scan fails: after skipping a match
    // it needs to find a further tag. The text is therefore not the one about a wrong number.
    EXPECT_EQ(failureOf(scan(image, c.row, c.variantCode, c.k)), missingTag);
}

// clang-format off
const FalseTagCase falseTagCases[] = {
    {size256K, kick0_7,               16, 0}, {size256K, kick0_7,               22, 3},
    {size256K, kick1_0,               14, 0}, {size256K, kick1_0,               21, 2},
    {size256K, kick1_1_31_34,         21, 1},
    {size256K, kick1_2_33_166,        22, 0},
    {size256K, kick1_2_33_180,        22, 0},
    {size256K, kick1_2_33_180,        21, 1}, {size256K, kick1_2_33_180,        22, 1},
    {size256K, kick1_3_34_5,          22, 0}, {size256K, kick1_3_34_5,          23, 0},
    {size256K, kick1_3_34_5,          21, 1}, {size256K, kick1_3_34_5,          22, 1},
    {size256K, kick1_4alpha15_36_15,  22, 2},
    {size512K, cd32Extended3_1_40_60, 2,  0}, {size512K, cd32Extended3_1_40_60, 3,  1},
    {size512K, kick3_1_4_46_143,      41, 0}, {size512K, kick3_1_4_46_143,      35, 1}, {size512K, kick3_1_4_46_143,      40, 2}, {size512K, kick3_1_4_46_143,      42, 3},
    {size512K, kick3_2_47_96,         41, 0}, {size512K, kick3_2_47_96,         40, 1}, {size512K, kick3_2_47_96,         42, 2},
    {size512K, kick3_2_47_102,        41, 0}, {size512K, kick3_2_47_102,        40, 1}, {size512K, kick3_2_47_102,        42, 2},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Listed, FalseTagTest, ::testing::ValuesIn(falseTagCases),
                         [](const auto& info) {
                             // The size can be left out of the name because a row appears with one
                             // size only in this table.
                             const FalseTagCase& c = info.param;
                             return "row" + std::to_string(c.row) + "_k" + std::to_string(c.k) +
                                    "_variant" + std::to_string(c.variantCode);
                         });

// Near misses of the listed combinations: a neighbouring number of modules, another variant,
// another row or a 1 MB image.
struct UnlistedCase {
    std::size_t size;
    unsigned row;
    unsigned k;
    unsigned variantCode;
    const char* offset;  // of the false match's start address: 0x100 + k * 0x100 + 2
};

// The counterpart of FalseTagTest: outside the listed combinations a false match is an error and
// not something to skip.
class UnlistedFalseTagTest : public ::testing::TestWithParam<UnlistedCase> {};

TEST_P(UnlistedFalseTagTest, FailsWithStartAddress) {
    const UnlistedCase& c = GetParam();
    ImageBuilder b = imageOf(c.size);
    // Images of the other sizes keep the builder's own base, which for 1 MB is 0xE00000 and not
    // one of these two.
    if (c.size == size512K) b.base(c.row == cd32Extended3_1_40_60 ? 0xE00000 : 0xF80000);
    const std::size_t falseAt = withFalseTag(b, c.k);
    // A valid module follows, and the expected number includes it, so the scan would succeed if
    // the false match were wrongly skipped.
    b.at(falseAt + 0x40).module();
    const std::vector<std::uint8_t> image = b.build();
    EXPECT_EQ(failureOf(scan(image, c.row, c.variantCode, c.k + 1)),
              invalidModule("start address", c.offset));
}

// clang-format off
const UnlistedCase unlistedCases[] = {
    {size256K, kick0_7,               15, 0, "001002"}, {size256K, kick0_7,               17, 0, "001202"},
    {size256K, kick1_0,               22, 0, "001702"}, {size256K, kick1_1_31_34,         14, 0, "000F02"},
    {size256K, kick1_2_33_166,        22, 1, "001702"}, {size256K, kick1_2_33_180,        21, 0, "001602"},
    {size256K, kick1_3_34_5,          23, 1, "001802"}, {size256K, kick1_4beta_36_16,     22, 0, "001702"},
    {size512K, cd32Extended3_1_40_60, 1,  0, "000202"}, {size512K, cd32Extended3_1_40_60, 4,  0, "000502"},
    {size512K, kick3_1_4_46_143,      41, 1, "002A02"}, {size512K, kick3_1_4_46_143,      35, 0, "002402"},
    {size512K, kick3_2_47_96,         42, 0, "002B02"}, {size512K, kick3_2_47_102,        40, 2, "002902"},
    {size512K, kick3_1_40_63,         22, 0, "001702"},
    // Custom 1 MB ROMs have no known false tags, whatever their row.
    {size1M,   kick0_7,               16, 0, "001102"}, {size1M,   kick3_1_4_46_143,      41, 0, "002A02"},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Unlisted, UnlistedFalseTagTest, ::testing::ValuesIn(unlistedCases),
                         [](const auto& info) {
                             // The size is part of the name here, since this table also tries rows
                             // of smaller images with 1 MB.
                             const UnlistedCase& c = info.param;
                             return std::to_string(c.size / 1024) + "K_row" +
                                    std::to_string(c.row) + "_k" + std::to_string(c.k) +
                                    "_variant" + std::to_string(c.variantCode);
                         });

// ---------------------------------------------------------------------------------------------
// Modules without a name or init code

struct MissingFieldCase {
    const char* label;
    std::size_t size;
    unsigned row;
    // Also the index of the module under test, counted from 0: with k modules before it, its tag
    // lies at 0x100 + k * 0x100. For 9 that is 0xA00, so its name address is at 0xA0E.
    unsigned k;
    std::size_t fieldOffset;  // 14 name address, 22 init code address
    // Zero means that the module has no such field. The mapped base is tried too, because the
    // exception covers zero and not other invalid addresses.
    std::uint32_t value;
    std::string text;  // empty: accepted
};

// Shows how narrow the exceptions are: one module index in particular rows, and for the missing
// name the image size as well.
class MissingFieldTest : public ::testing::TestWithParam<MissingFieldCase> {};

TEST_P(MissingFieldTest, OnlyTheKnownModulesGoWithout) {
    const MissingFieldCase& c = GetParam();
    ImageBuilder b = imageOf(c.size);
    // Depends on the catalogue order, in which the 256 KB extended images used here come at or
    // after this row; they are mapped at 0xF00000. A 1 MB image keeps the builder's base.
    if (c.size == size256K) b.base(c.row >= cdtvExtended1_0_34_1001 ? 0xF00000 : 0xFC0000);
    b.modules(c.k);
    // Has to be read before the module is added, because adding it moves the cursor to its end.
    const std::size_t at = b.cursor();
    // Overwrites one field of a tag that is otherwise complete, so nothing else can cause the
    // failure.
    b.module().be32(at + c.fieldOffset, c.value);
    const std::vector<std::uint8_t> image = b.build();
    const ScanOutcome outcome = scan(image, c.row, 0, c.k + 1);
    // An expected failure ends the test here, since a failed outcome has no module table to look
    // into.
    if (!c.text.empty()) {
        EXPECT_EQ(failureOf(outcome), c.text);
        return;
    }
    ASSERT_TRUE(outcome.succeeded()) << outcome.shownFailureText();
    ASSERT_EQ(outcome.value().modules.size(), c.k + 1);
    const ResidentModule& module = outcome.value().modules[c.k];
    EXPECT_EQ(module.startOffset, at);
    // A missing name is stored as an empty string. When the init code is missing instead, the
    // builder's default name must come through untouched.
    EXPECT_EQ(module.name, c.fieldOffset == 14 ? "" : "module.library");
    EXPECT_EQ(module.idString, "module 40.1 (1.5.93)");
}

const MissingFieldCase missingFieldCases[] = {
    {"Row30Module9NoName", size256K, cdtvExtended1_0_34_1001, 9, 14, 0, ""},
    {"Row30Module8NoName", size256K, cdtvExtended1_0_34_1001, 8, 14, 0,
     invalidModule("name address", "00090E")},
    {"Row30Module10NoName", size256K, cdtvExtended1_0_34_1001, 10, 14, 0,
     invalidModule("name address", "000B0E")},
    {"Row30Module9NameIsBase", size256K, cdtvExtended1_0_34_1001, 9, 14, 0xF00000,
     invalidModule("name address", "000A0E")},
    {"Row31Module9NoName", size256K, cdtvExtended2_7_37_201, 9, 14, 0,
     invalidModule("name address", "000A0E")},
    {"Row30Module9NoNameIn1M", size1M, cdtvExtended1_0_34_1001, 9, 14, 0,
     invalidModule("name address", "000A0E")},
    {"Row1Module20NoInit", size256K, kick1_0, 20, 22, 0, ""},
    {"Row2Module20NoInit", size256K, kick1_1_31_34, 20, 22, 0, ""},
    {"Row1Module19NoInit", size256K, kick1_0, 19, 22, 0,
     invalidModule("init code address", "001416")},
    {"Row0Module20NoInit", size256K, kick0_7, 20, 22, 0,
     invalidModule("init code address", "001516")},
    {"Row3Module20NoInit", size256K, kick1_2_33_166, 20, 22, 0,
     invalidModule("init code address", "001516")},
    {"Row1Module20InitIsBase", size256K, kick1_0, 20, 22, 0xFC0000,
     invalidModule("init code address", "001516")},
    // Unlike the nameless module, the module without init code is not tied to the image size.
    {"Row2Module20NoInitIn1M", size1M, kick1_1_31_34, 20, 22, 0, ""},
};

INSTANTIATE_TEST_SUITE_P(Modules, MissingFieldTest, ::testing::ValuesIn(missingFieldCases),
                         [](const auto& info) { return std::string(info.param.label); });

// ---------------------------------------------------------------------------------------------
// ID string exceptions

// An ID string of a patched ROM: a CSI escape sequence with control bytes and a line break, 61
// bytes before its NUL.
const std::string escapedId =
    "\x9B"
    "0;33m\x07virus check 1.2\r\n\x9B"
    "0m"
    "exec 33.192 (8.8.88) and some more";

struct IdCase {
    const char* label;
    std::size_t size;
    unsigned row;
    unsigned variantCode;
    // The number of ordinary modules placed first, and so the index, counted from 0, of the module
    // that gets the special ID string.
    unsigned k;
    std::string text;    // the ID string in the image, without its NUL
    std::string stored;  // the module's idString when accepted
    bool accepted;
};

// Covers two exceptions: ID strings that start with an escape sequence and are stored unchecked,
// and ID strings that are empty.
class IdStringExceptionTest : public ::testing::TestWithParam<IdCase> {};

TEST_P(IdStringExceptionTest, StoresOrFails) {
    const IdCase& c = GetParam();
    // Far behind the modules, which end at 0x1300 at the latest, and still inside the image. A
    // long or odd text can thus not damage a tag.
    const std::size_t idAt = c.size == size256K ? 0x30000 : 0x70000;
    ImageBuilder b = imageOf(c.size);
    b.modules(c.k);
    const std::size_t at = b.cursor();
    // Points the ID string address, 18 bytes into the tag, away from the builder's default text
    // and at the text of the case.
    b.module().be32(at + 18, b.addressOf(idAt)).text(idAt, c.text);
    const std::vector<std::uint8_t> image = b.build();
    const ScanOutcome outcome = scan(image, c.row, c.variantCode, c.k + 1);
    if (!c.accepted) {
        // The failure names the place of the string, not of the address field, because the address
        // itself is valid.
        EXPECT_EQ(failureOf(outcome),
                  invalidModule("version string", c.size == size256K ? "030000" : "070000"));
        return;
    }
    ASSERT_TRUE(outcome.succeeded()) << outcome.shownFailureText();
    ASSERT_EQ(outcome.value().modules.size(), c.k + 1);
    // Compares the bytes as stored, control characters included, so a raw copy that was cleaned or
    // cut at another length would fail.
    EXPECT_EQ(outcome.value().modules[c.k].idString, c.stored);
}

// Raw copies are cut at 54 bytes for module 18 and at 55 for module 17, so the 61 bytes of
// escapedId lose their last 7 or 6. The first byte decides: 0x9B leads to the raw copy, while
// ordinary text in the same module is checked and loses its line break. The empty ID string is
// accepted for module 7 of two rows with variant 1, and even there "abc" is refused.
const IdCase idCases[] = {
    {"Row4Module18Raw54", size256K, kick1_2_33_180, 1, 18, escapedId, escapedId.substr(0, 54),
     true},
    {"Row4Module17Raw55", size256K, kick1_2_33_180, 1, 17, escapedId, escapedId.substr(0, 55),
     true},
    {"Row5Module17Raw55", size256K, kick1_3_34_5, 1, 17, escapedId, escapedId.substr(0, 55), true},
    {"Row4Module18ShortRaw", size256K, kick1_2_33_180, 1, 18,
     "\x9B"
     "1m\x07",
     "\x9B"
     "1m\x07",
     true},
    {"Row4Module18CheckedText", size256K, kick1_2_33_180, 1, 18, "exec 33.180 (10.7.86)\r\n",
     "exec 33.180 (10.7.86)", true},
    {"Row4Module18Variant0", size256K, kick1_2_33_180, 0, 18, escapedId, "", false},
    {"Row4Module16", size256K, kick1_2_33_180, 1, 16, escapedId, "", false},
    {"Row5Module18", size256K, kick1_3_34_5, 1, 18, escapedId, "", false},
    {"Row3Module17", size256K, kick1_2_33_166, 1, 17, escapedId, "", false},
    {"Row4Module18OtherFirstByte", size256K, kick1_2_33_180, 1, 18, "\x9C" + escapedId.substr(1),
     "", false},
    {"Row4Module18EmptyText", size256K, kick1_2_33_180, 1, 18, "", "", false},
    {"Row27Module7Empty", size512K, kick3_1_40_70, 1, 7, "", "", true},
    {"Row37Module7Empty", size512K, kick3_1_40_72, 1, 7, "", "", true},
    {"Row27Module7Variant0Empty", size512K, kick3_1_40_70, 0, 7, "", "", false},
    {"Row37Module8Empty", size512K, kick3_1_40_72, 1, 8, "", "", false},
    {"Row27Module7Short", size512K, kick3_1_40_70, 1, 7, "abc", "", false},
    {"Row25Module7Empty", size512K, kick3_1_40_63, 1, 7, "", "", false},
};

INSTANTIATE_TEST_SUITE_P(Modules, IdStringExceptionTest, ::testing::ValuesIn(idCases),
                         [](const auto& info) { return std::string(info.param.label); });

// The raw copy stops at the image's end when no NUL comes first.
TEST(IdStringException, RawCopyStopsAtImageEnd) {
    ImageBuilder b = imageOf(size256K);
    // Makes the module added next number 18, the one whose ID string may be copied raw for this
    // row and variant.
    b.modules(18);
    const std::size_t at = b.cursor();
    // The literal is split after the escape because a hex escape takes in any hex digits that
    // follow it, here the 0.
    const std::string tail =
        "\x9B"
        "0;33mvirus check";  // 16 bytes, the image's last
    // Places the text so that its last byte is also the last byte of the image.
    const std::size_t idAt = size256K - tail.size();
    // Written as plain bytes because there is no room for a NUL behind it: the image's end is the
    // only thing that can stop the copy.
    b.module().be32(at + 18, b.addressOf(idAt)).bytes(idAt, tail);
    const std::vector<std::uint8_t> image = b.build();
    const ScanOutcome outcome = scan(image, 4, 1, 19);
    ASSERT_TRUE(outcome.succeeded()) << outcome.shownFailureText();
    ASSERT_EQ(outcome.value().modules.size(), 19u);
    // The text is shorter than the 54 bytes the copy would take at most, so it must be stored
    // whole and with nothing added.
    EXPECT_EQ(outcome.value().modules[18].idString, tail);
}

// ---------------------------------------------------------------------------------------------
// 1 MB images

TEST(ExtendedImage, TagsInBothHalvesMoveTheScanToTheUpperHalf) {
    ImageBuilder b = imageOf(size1M);
    b.modules(2);
    // Ends at 0x7FFF0, just below the upper half. It starts before 0x80000, so it still belongs to
    // the lower mapping although it lies close to the border.
    b.at(0x7FF00).module({.length = 0xF0});
    b.at(0x80100).modules(2);
    const std::vector<std::uint8_t> image = b.build();
    // The expected number of 0 does not stop a scan that finds five modules: the count is not
    // compared for 1 MB images.
    const ScanOutcome outcome = scan(image, noRow, 0, 0);
    ASSERT_TRUE(outcome.succeeded()) << outcome.shownFailureText();
    const ModuleTable& modules = outcome.value().modules;
    ASSERT_EQ(modules.size(), 5u);
    // The offsets count from the start of the whole file, also for the modules of the upper half.
    const std::uint32_t starts[] = {0x100, 0x200, 0x7FF00, 0x80100, 0x80200};
    const std::uint32_t ends[] = {0x200, 0x300, 0x7FFF0, 0x80200, 0x80300};
    // The lower half adds 0xE00000 to the offset, so 0x7FF00 becomes 0xE7FF00. The upper half adds
    // 0xF80000 to the distance from 0x80000, so 0x80100 becomes 0xF80100.
    const std::uint32_t addresses[] = {0xE00100, 0xE00200, 0xE7FF00, 0xF80100, 0xF80200};
    for (std::size_t i = 0; i < modules.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(modules[i].startOffset, starts[i]);
        EXPECT_EQ(modules[i].endOffset, ends[i]);
        EXPECT_EQ(modules[i].address, addresses[i]);
    }
    EXPECT_EQ(modules[3].name, "module01.library");
    // Once a tag has been found in the upper half, the result describes that half alone, while the
    // table keeps the modules of both.
    EXPECT_EQ(outcome.value().halfOffset, 0x80000u);
    EXPECT_EQ(outcome.value().size, 0x80000u);
}

TEST(ExtendedImage, LowerHalfOnlyKeepsWholeImageAndSkipsCount) {
    // A row that is in the catalogue must make no difference here, so the same image is scanned
    // with one and without.
    for (unsigned row : {noRow, plainRow}) {
        SCOPED_TRACE(row);
        ImageBuilder b = imageOf(size1M);
        // A lower-half module may point at a text in the upper half: the whole 1 MB is mapped.
        b.modules(2).be32(0x100 + 14, 0xE87000).text(0x87000, "upper.library");
        const std::vector<std::uint8_t> image = b.build();
        // 43 modules are announced and two are present, which would be the wrong number for a
        // smaller image.
        const ScanOutcome outcome = scan(image, row, 0, 43);
        ASSERT_TRUE(outcome.succeeded()) << outcome.shownFailureText();
        ASSERT_EQ(outcome.value().modules.size(), 2u);
        EXPECT_EQ(outcome.value().modules[0].name, "upper.library");
        EXPECT_EQ(outcome.value().modules[1].address, 0xE00200u);
        // Without a tag beyond 0x7FFFF the scan does not move to the upper half, so the result
        // still covers the whole megabyte from offset 0.
        EXPECT_EQ(outcome.value().halfOffset, 0u);
        EXPECT_EQ(outcome.value().size, 0x100000u);
    }
}

TEST(ExtendedImage, GuillemetsAndCopyrightAreAcceptedInTexts) {
    // These bytes lie outside ASCII, and the wider character set goes with the 1 MB size: the same
    // name fails in the smaller image below.
    ImageBuilder b = imageOf(size1M);
    b.module({.name = "\xAB"
                      "exec\xBB",
              .idString = "exec 47.1 \xA9 2021"});
    const std::vector<std::uint8_t> image1M = b.build();
    const ScanOutcome outcome = scan(image1M, noRow, 0, 0);
    ASSERT_TRUE(outcome.succeeded()) << outcome.shownFailureText();
    ASSERT_EQ(outcome.value().modules.size(), 1u);
    EXPECT_EQ(outcome.value().modules[0].name,
              "\xAB"
              "exec\xBB");
    EXPECT_EQ(outcome.value().modules[0].idString, "exec 47.1 \xA9 2021");

    ImageBuilder small = imageOf(size512K);
    small.module({.name = "\xAB"
                          "exec\xBB"});
    const std::vector<std::uint8_t> image512 = small.build();
    // The builder puts the name directly behind the tag, so its offset is 0x100 + 26 = 0x11A.
    EXPECT_EQ(failureOf(scan(image512, plainRow, 0, 1)), invalidModule("name string", "00011A"));
}

}  // namespace
}  // namespace vindle
