// SPDX-License-Identifier: MIT
#include "analysis/header_checks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/catalogue.h"
#include "tests/support/catalogue_keys.h"
#include "tests/support/catalogue_printer.h"
#include "tests/support/image_builder.h"

namespace vindle {

namespace {

using testing::catalogueKeys;
using testing::ImageBuilder;
using FourBytes = std::array<std::uint8_t, 4>;

// Runs the header checks on synthetic images and compares the failure text, the completed
// catalogue entry and the variant code. A case describes an Image; HeaderChecks builds its bytes
// with ImageBuilder and wraps them in a HeaderInput, which goes to checkSignature, checkMark or
// the whole checkHeader together with an Identification that the check fills in. A result of
// std::nullopt means that the check passed. Parameter tables cover the two single checks, the
// variants of each row and the checksums that no variant lists. The plain tests at the end cover
// rows without a rule, 1 MB images, the order of the checks and input that is too short.
constexpr std::size_t size256K = 0x40000;
constexpr std::size_t size512K = 0x80000;
constexpr std::size_t size1M = 0x100000;

// The four signatures differ only in their second byte; 4E F9 is the 68000's absolute jump. 11 11
// and 11 14 pass at each of the three sizes, 11 09 only in a 1 MB image, and 11 16 only as an
// exception for certain rows and stored checksums in a 512 KB image.
constexpr FourBytes signature1111 = {0x11, 0x11, 0x4E, 0xF9};
constexpr FourBytes signature1114 = {0x11, 0x14, 0x4E, 0xF9};
constexpr FourBytes signature1109 = {0x11, 0x09, 0x4E, 0xF9};
constexpr FourBytes signature1116 = {0x11, 0x16, 0x4E, 0xF9};
// The standard mark passes at each of the three sizes. The other three marks are accepted only in
// 256 KB images, on row 4 or row 5, together with a checksum listed for that row and mark.
constexpr FourBytes standardMark = {0x00, 0x00, 0xFF, 0xFF};
constexpr FourBytes markA1E5 = {0xA1, 0xE5, 0xD6, 0xDA};
constexpr FourBytes mark1116 = {0x11, 0x16, 0x78, 0x83};
constexpr FourBytes markD68A = {0xD6, 0x8A, 0x3D, 0xCA};

// The header checks' texts, without the empty first line the window shows them after (the
// analysis hands that on as TextStart::SecondLine).
const std::string wrongSignature =
    "Wrong Kickstart signature (bytes 0-3).\nThis is not Kickstart image.";
const std::string wrongMark = "Wrong Kickstart mark (bytes 8-11).\nThis is not Kickstart image.";
const std::string unknownVersion =
    "Unknown Kickstart version (bytes 12-19).\nOnly original Kickstarts are supported.";

// Takes the digits as text and not as a number, so each case spells out the zero padding and the
// upper case it expects. Formatting a number here could repeat a mistake of the code under test
// and hide it.
std::string badChecksum(std::string_view hexDigits) {
    return "Bad checksum (" + std::string(hexDigits) +
           ") for this version.\nOnly original Kickstarts are supported.";
}

// One image as the header checks see it: built, then read the way the analysis reads it.
struct Image {
    // The defaults describe an image that passes: 512 KB, a row without a variant rule, the
    // standard signature and mark. A case therefore names only what it changes, and a failure can
    // be put down to those fields.
    std::size_t size = size512K;
    unsigned row = kick3_1_40_63;
    // Selects the variant. The tests give it as a literal and do not work it out from the image's
    // other bytes.
    std::uint32_t storedChecksum = 0;
    FourBytes signature = signature1114;
    FourBytes mark = standardMark;
};

class HeaderChecks {
public:
    // The row must be a real catalogue row, because it indexes catalogueKeys; it also becomes
    // romIndex directly, without a lookup by key. Whether the image counts as extended follows
    // from its size alone. The stored checksum is read back from the built bytes, big-endian and
    // 24 bytes before the end, which is offset 0x7FFE8 in a 512 KB image, so the checks get what
    // the image really holds.
    explicit HeaderChecks(const Image& image)
        : bytes_(ImageBuilder(image.size)
                     .key(catalogueKeys[image.row])
                     .signature(image.signature)
                     .mark(image.mark)
                     .storedChecksum(image.storedChecksum)
                     .build()),
          input_{.image = bytes_,
                 .isExtended = image.size == size1M,
                 .romIndex = image.row,
                 .storedChecksum = be32(bytes_, bytes_.size() - 24)} {}

    // The reference points into this object, so the object has to outlive its use; the tests keep
    // it in a named local variable.
    const HeaderInput& input() const { return input_; }

private:
    // Must stay declared before input_: members are initialised in the order of their declaration,
    // and the initializer of input_ reads both the contents and the size of these bytes.
    std::vector<std::uint8_t> bytes_;
    HeaderInput input_;
};

// GoogleTest finds this overload through the argument's namespace and uses it to describe a
// parameter in its messages; without it a failing case would show up in a generic form that is
// hard to read.
void PrintTo(const Image& image, std::ostream* out) {
    // The longest text these cases give, such as "row 25, 1024 KB, stored checksum 00ABCDEF",
    // takes 41 characters; snprintf would cut a longer one short and not write past the buffer.
    char text[64];
    std::snprintf(text, sizeof text, "row %u, %zu KB, stored checksum %08X", image.row,
                  image.size / 1024, static_cast<unsigned>(image.storedChecksum));
    *out << text;
}

// The single checks are called here without checkHeader, which otherwise sets up the entry and the
// code itself. This gives them the same start: the stored row and a variant code of 0, so that any
// other code afterwards comes from the check.
Identification freshIdentification(unsigned row) {
    return Identification{.effectiveEntry = catalogueEntry(row), .variantCode = 0};
}

// --- Signature (bytes 0-3) ---

struct SignatureCase {
    // Becomes part of the GoogleTest test name, so it must be unique within the table and made of
    // letters and digits, without spaces or punctuation.
    std::string name;
    Image image;
    bool passes;
    // The code expected after the check, whether it passes or fails; the failing cases all expect
    // 0.
    unsigned variantCode;
};

void PrintTo(const SignatureCase& c, std::ostream* out) {
    *out << c.name;
}

// Empty, as it only ties the parameter type to the TEST_P below.
class SignatureTest : public ::testing::TestWithParam<SignatureCase> {};

// An exception needs size, row, stored checksum and signature to agree. Row 24 shows it: 11 16 4E
// F9 with 0x89D49334 passes at 512 KB, but the same bytes fail at 256 KB and at 1 MB, with the
// checksum 0x0CC4ABE0, and on another row. A checksum listed for row 26 does not help row 24
// either.
TEST_P(SignatureTest, AcceptsStandardBytesAndListedExceptionsOnly) {
    const SignatureCase& c = GetParam();
    const HeaderChecks checks(c.image);
    Identification identification = freshIdentification(c.image.row);
    const CheckFailure failure = checkSignature(checks.input(), identification);
    if (c.passes) {
        EXPECT_EQ(failure, std::nullopt);
    } else {
        EXPECT_EQ(failure, wrongSignature);
    }
    // Checked for both outcomes. A standard signature and a refused one leave the code at 0, while
    // an accepted exception sets it: 2 for row 27, 1 for rows 24, 26 and 48.
    EXPECT_EQ(identification.variantCode, c.variantCode);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(HeaderChecks, SignatureTest, ::testing::Values(
    SignatureCase{"Standard1111In256K",        {.size = size256K, .signature = signature1111}, true, 0},
    SignatureCase{"Standard1111In512K",        {.size = size512K, .signature = signature1111}, true, 0},
    SignatureCase{"Standard1111In1M",          {.size = size1M,   .signature = signature1111}, true, 0},
    SignatureCase{"Standard1114In256K",        {.size = size256K, .signature = signature1114}, true, 0},
    SignatureCase{"Standard1114In1M",          {.size = size1M,   .signature = signature1114}, true, 0},
    SignatureCase{"Extended1109In1M",          {.size = size1M,   .signature = signature1109}, true, 0},
    SignatureCase{"Extended1109In512KFails",   {.size = size512K, .signature = signature1109}, false, 0},
    SignatureCase{"Extended1109In256KFails",   {.size = size256K, .signature = signature1109}, false, 0},
    SignatureCase{"ZeroSignatureFails",        {.size = size512K, .signature = {0, 0, 0, 0}}, false, 0},
    SignatureCase{"Row24Exception",            {.size = size512K, .row = kick3_1_40_62, .storedChecksum = 0x89D49334, .signature = signature1116}, true, 1},
    SignatureCase{"Row26ExceptionAE733766",    {.size = size512K, .row = kick3_1_40_68, .storedChecksum = 0xAE733766, .signature = signature1116}, true, 1},
    SignatureCase{"Row26ExceptionDB4247E0",    {.size = size512K, .row = kick3_1_40_68, .storedChecksum = 0xDB4247E0, .signature = signature1116}, true, 1},
    SignatureCase{"Row27Exception",            {.size = size512K, .row = kick3_1_40_70, .storedChecksum = 0x356714E3, .signature = signature1116}, true, 2},
    SignatureCase{"Row48Exception",            {.size = size512K, .row = kick3_1beta_40_3, .storedChecksum = 0xB6B3E987, .signature = signature1116}, true, 1},
    SignatureCase{"ExceptionIn1MFails",        {.size = size1M,   .row = kick3_1_40_62, .storedChecksum = 0x89D49334, .signature = signature1116}, false, 0},
    SignatureCase{"ExceptionIn256KFails",      {.size = size256K, .row = kick3_1_40_62, .storedChecksum = 0x89D49334, .signature = signature1116}, false, 0},
    SignatureCase{"ExceptionOtherChecksum",    {.size = size512K, .row = kick3_1_40_62, .storedChecksum = 0x0CC4ABE0, .signature = signature1116}, false, 0},
    SignatureCase{"ExceptionChecksumOfRow26",  {.size = size512K, .row = kick3_1_40_62, .storedChecksum = 0xAE733766, .signature = signature1116}, false, 0},
    SignatureCase{"ExceptionOnOtherRowFails",  {.size = size512K, .row = kick3_1_40_63, .storedChecksum = 0x89D49334, .signature = signature1116}, false, 0}),
    [](const ::testing::TestParamInfo<SignatureCase>& info) { return info.param.name; });
// clang-format on

// --- Mark (bytes 8-11) ---

struct MarkCase {
    // Used as the test name, under the same limits as the name of a SignatureCase.
    std::string name;
    Image image;
    bool passes;
    // 1 for the accepted exceptions and 0 for all other cases, the refused ones included.
    unsigned variantCode;
};

void PrintTo(const MarkCase& c, std::ostream* out) {
    *out << c.name;
}

class MarkTest : public ::testing::TestWithParam<MarkCase> {};

// Each exception case is matched by others that change one condition. Mark A1 E5 passes on row 4
// at 256 KB with 0x56F2E2A6; it fails at 1 MB, with the checksum 0x15267DB3, and on row 5 even
// though that row lists 0x15267DB3 for a mark of its own.
TEST_P(MarkTest, AcceptsTheStandardMarkAndListedExceptionsOnly) {
    const MarkCase& c = GetParam();
    const HeaderChecks checks(c.image);
    Identification identification = freshIdentification(c.image.row);
    // Called on its own, without checkSignature before it, so the code checked below can come only
    // from the mark.
    const CheckFailure failure = checkMark(checks.input(), identification);
    if (c.passes) {
        EXPECT_EQ(failure, std::nullopt);
    } else {
        EXPECT_EQ(failure, wrongMark);
    }
    EXPECT_EQ(identification.variantCode, c.variantCode);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(HeaderChecks, MarkTest, ::testing::Values(
    MarkCase{"StandardIn256K",            {.size = size256K}, true, 0},
    MarkCase{"StandardIn512K",            {.size = size512K}, true, 0},
    MarkCase{"StandardIn1M",              {.size = size1M}, true, 0},
    MarkCase{"ZeroMarkFails",             {.size = size512K, .mark = {0, 0, 0, 0}}, false, 0},
    MarkCase{"Row4A1E5",                  {.size = size256K, .row = kick1_2_33_180, .storedChecksum = 0x56F2E2A6, .mark = markA1E5}, true, 1},
    MarkCase{"Row41116",                  {.size = size256K, .row = kick1_2_33_180, .storedChecksum = 0x56F2E2A6, .mark = mark1116}, true, 1},
    MarkCase{"Row5D68A15267DB3",          {.size = size256K, .row = kick1_3_34_5, .storedChecksum = 0x15267DB3, .mark = markD68A}, true, 1},
    MarkCase{"Row5D68A524A9693",          {.size = size256K, .row = kick1_3_34_5, .storedChecksum = 0x524A9693, .mark = markD68A}, true, 1},
    MarkCase{"Row4MarkIn512KFails",       {.size = size512K, .row = kick1_2_33_180, .storedChecksum = 0x56F2E2A6, .mark = mark1116}, false, 0},
    MarkCase{"Row4MarkIn1MFails",         {.size = size1M,   .row = kick1_2_33_180, .storedChecksum = 0x56F2E2A6, .mark = markA1E5}, false, 0},
    MarkCase{"Row4MarkOtherChecksum",     {.size = size256K, .row = kick1_2_33_180, .storedChecksum = 0x15267DB3, .mark = markA1E5}, false, 0},
    MarkCase{"Row5MarkWith150B7DB3Fails", {.size = size256K, .row = kick1_3_34_5, .storedChecksum = 0x150B7DB3, .mark = markD68A}, false, 0},
    MarkCase{"Row4MarkOnRow5Fails",       {.size = size256K, .row = kick1_3_34_5, .storedChecksum = 0x15267DB3, .mark = markA1E5}, false, 0},
    MarkCase{"Row5MarkOnRow4Fails",       {.size = size256K, .row = kick1_2_33_180, .storedChecksum = 0x56F2E2A6, .mark = markD68A}, false, 0}),
    [](const ::testing::TestParamInfo<MarkCase>& info) { return info.param.name; });
// clang-format on

// --- Variant identification: every case of every rule ---

// The image and the completed entry it must give. The expected cells are the catalogue's stored
// cells with the case's cells written over them.
struct VariantExpectation {
    // Supplies the row, the checksum, the size and the header bytes that together pick one
    // variant.
    Image image;
    std::string_view versionLabel;
    std::string_view model;
    std::int32_t year;
    std::string_view annotation;
    // Compared with expectedModules. It can differ between images that share a row and a checksum:
    // row 4 with 0x56F2E2A6 gives 23 modules with mark A1 E5 and 22 with mark 11 16.
    std::uint8_t modules;
    // The code after the whole of checkHeader, so any of its steps may have set it. On row 27,
    // checksum 0x356714E3 has its 2 from the signature exception already, while 0x47BCEC13 has a
    // standard header and gets its 1 only when the variant is identified.
    unsigned variantCode;
};

void PrintTo(const VariantExpectation& c, std::ostream* out) {
    PrintTo(c.image, out);
}

class VariantTest : public ::testing::TestWithParam<VariantExpectation> {};

// Every cell of the expected entry is written out, including those the stored row already fills. A
// variant that overwrites a cell it should leave alone therefore fails just like one that leaves a
// cell empty.
TEST_P(VariantTest, CompletesTheEntry) {
    const VariantExpectation& v = GetParam();
    const HeaderChecks checks(v.image);
    // Left at its defaults on purpose, since checkHeader has to load the stored row itself.
    Identification identification;
    // Stops the test on a failure, because the entry is worth comparing only once the image has
    // passed all the checks.
    ASSERT_EQ(checkHeader(checks.input(), identification), std::nullopt);
    const CatalogueEntry expected{.key = catalogueKeys[v.image.row],
                                  .versionLabel = v.versionLabel,
                                  .model = v.model,
                                  .year = v.year,
                                  .annotation = v.annotation,
                                  .expectedModules = v.modules,
                                  .noChecksum = false};
    EXPECT_EQ(identification.effectiveEntry, expected);
    EXPECT_EQ(identification.variantCode, v.variantCode);
}

// Keeps the default size of 512 KB, even for rows 2, 4 and 5. With a standard mark the size does
// not affect which variant is found: row 4 with 0x56F2E2A6 gives the same entry at 512 KB as at
// 256 KB.
constexpr Image row(unsigned index, std::uint32_t storedChecksum) {
    return {.row = index, .storedChecksum = storedChecksum};
}
// A 512 KB pre-release or patched image that carries the signature 11 16 4E F9.
constexpr Image row1116(unsigned index, std::uint32_t storedChecksum) {
    // The size is fixed because checkSignature refuses this signature at 256 KB and at 1 MB. The
    // row and checksum must also be a listed pair, or the case fails before its variant is looked
    // up.
    return {.size = size512K,
            .row = index,
            .storedChecksum = storedChecksum,
            .signature = signature1116};
}
// A 256 KB patched image with a non-standard mark.
constexpr Image row256K(unsigned index, std::uint32_t storedChecksum, FourBytes mark) {
    // 256 KB is required, as checkMark refuses the patched marks at the larger sizes. Two row 4
    // cases pass standardMark here instead, one to show that the smaller size alone changes
    // nothing and one for a checksum that is not listed.
    return {.size = size256K, .row = index, .storedChecksum = storedChecksum, .mark = mark};
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(HeaderChecks, VariantTest, ::testing::Values(
    VariantExpectation{row(kick1_1_31_34, 0x3A284FF8), "1.1 (31.34)", "1000 NTSC", 1985, "", 22, 0},
    VariantExpectation{row(kick1_1_31_34, 0xCA71F279), "1.1 (31.34)", "1000 PAL",  1986, "", 22, 0},

    VariantExpectation{row(kick1_2_33_180, 0x56F2E2A6),                 "1.2 (33.180)", "500/1000/2000", 1986, "",                              23, 0},
    VariantExpectation{row256K(4, 0x56F2E2A6, standardMark), "1.2 (33.180)", "500/1000/2000", 1986, "",                            23, 0},
    VariantExpectation{row256K(4, 0x56F2E2A6, markA1E5),   "1.2 (33.180)", "500/1000/2000", 1988, "(hack Guardian 1.1 antivirus)", 23, 1},
    VariantExpectation{row256K(4, 0x56F2E2A6, mark1116),   "1.2 (33.180)", "500/1000/2000", 1988, "(hack Guardian 1.2 antivirus)", 22, 1},

    VariantExpectation{row(kick1_3_34_5, 0x15267DB3),               "1.3 (34.5)", "500/1000/2000/CDTV", 1987, "",                                  24, 0},
    VariantExpectation{row(kick1_3_34_5, 0x150B7DB3),               "1.3 (34.5)", "3000",               1987, "",                                  24, 0},
    VariantExpectation{row256K(5, 0x524A9693, markD68A), "1.3 (34.5)", "500/1000/2000",      1988, "(hack Guardian 1.2 antivirus RAM)", 22, 1},
    VariantExpectation{row256K(5, 0x15267DB3, markD68A), "1.3 (34.5)", "500/1000/2000",      1988, "(hack Guardian 1.2 antivirus FDD)", 23, 1},

    VariantExpectation{row(kick2_0_36_141, 0xECEED72A), "2.0 (36.141)", "3000", 1990, "",      39, 0},
    VariantExpectation{row(kick2_0_36_141, 0x3FF72879), "2.0 (36.141)", "3000", 1990, "(bad)", 39, 0},

    VariantExpectation{row(kick2_04_37_175, 0x000B927C), "2.04 (37.175)",     "500/2000", 1991, "", 40, 0},
    VariantExpectation{row(kick2_04_37_175, 0x54876DAB), "2.04 (37.175)",     "3000",     1991, "", 42, 0},
    VariantExpectation{row(kick2_04_37_175, 0x73B3210E), "2.04 pre (37.175)", "500/2000", 1991, "", 40, 1},

    VariantExpectation{row(kick2_0x_37_210, 0x2A0F15A9), "2.0x (37.210)",      "600/2500/3000", 1991, "",       43, 0},
    VariantExpectation{row(kick2_0x_37_210, 0xE66F399A), "2.0x Plus (37.210)", "600/2500/3000", 1991, "(hack)", 43, 0},

    VariantExpectation{row(kick3_0_39_106, 0x8B56E930), "3.0 (39.106)", "1200", 1992, "", 43, 0},
    VariantExpectation{row(kick3_0_39_106, 0x3E3BB5E7), "3.0 (39.106)", "4000", 1992, "", 42, 0},

    VariantExpectation{row(kick3_1_40_55, 0x97DC36A2), "3.1 (40.55)", "3000", 1993, "",       42, 0},
    VariantExpectation{row(kick3_1_40_55, 0xF90A56C0), "3.1 (40.55)", "4000", 1993, "(hack)", 42, 0},

    VariantExpectation{row1116(24, 0x89D49334), "3.1 beta (40.62)", "600",  1993, "(hack)", 43, 1},
    VariantExpectation{row(kick3_1_40_62, 0x0CC4ABE0),     "3.1 (40.62)",      "3000", 1993, "(hack)", 42, 0},

    VariantExpectation{row1116(26, 0xAE733766), "3.1 beta (40.68)", "600",  1993, "",                        43, 1},
    VariantExpectation{row1116(26, 0xDB4247E0), "3.1 beta (40.68)", "600",  1993, "(hack)",                  43, 1},
    VariantExpectation{row(kick3_1_40_68, 0x87BA7A3E),     "3.1 (40.68)",      "1200", 1993, "",                        43, 0},
    VariantExpectation{row(kick3_1_40_68, 0x8F4C0C67),     "3.1 (40.68)",      "3000", 1993, "",                        42, 0},
    VariantExpectation{row(kick3_1_40_68, 0x45C3145E),     "3.1 (40.68)",      "4000", 1993, "",                        42, 0},
    VariantExpectation{row(kick3_1_40_68, 0x44C3115E),     "3.1 (40.68)",      "4000", 1993, "(hack Cloanto emulator)", 42, 0},

    VariantExpectation{row1116(27, 0x356714E3), "3.1 beta (40.70)", "600",   1994, "(hack)", 43, 2},
    VariantExpectation{row(kick3_1_40_70, 0xA580A2DE),     "3.1 (40.70)",      "4000",  1994, "",       42, 0},
    VariantExpectation{row(kick3_1_40_70, 0x4E5728D3),     "3.1 (40.70)",      "3000",  1994, "(hack)", 42, 0},
    VariantExpectation{row(kick3_1_40_70, 0x47BCEC13),     "3.1 (40.70)",      "4000T", 1994, "",       43, 1},
    VariantExpectation{row(kick3_1_40_70, 0xE20F9194),     "3.1 (40.70)",      "4000",  1994, "(hack)", 42, 0},
    VariantExpectation{row(kick3_1_40_70, 0x960F9194),     "3.1 (40.70)",      "4000",  1994, "(hack)", 42, 0},

    VariantExpectation{row(cdtvExtended2_30_37_201, 0x7AB01A03), "CDTV extended 2.30 (37.201)", "CDTV", 1992, "", 14, 0},
    VariantExpectation{row(cdtvExtended2_30_37_201, 0x94FEF2C2), "A570 extended 2.30 (37.201)", "A570", 1992, "", 14, 0},

    VariantExpectation{row(kick3_x_45_61, 0x6A726C2D), "3.x (45.61)", "600",   2014, "(Cloanto)", 43, 0},
    VariantExpectation{row(kick3_x_45_61, 0x74E824A9), "3.x (45.61)", "1200",  2014, "(Cloanto)", 43, 0},
    VariantExpectation{row(kick3_x_45_61, 0xBB82B9EA), "3.x (45.61)", "3000",  2014, "(Cloanto)", 42, 0},
    VariantExpectation{row(kick3_x_45_61, 0xE6DA4C32), "3.x (45.61)", "4000",  2014, "(Cloanto)", 42, 0},
    VariantExpectation{row(kick3_x_45_61, 0x5F78EA6C), "3.x (45.61)", "4000T", 2014, "(Cloanto)", 42, 0},

    VariantExpectation{row(kick3_1_40_72, 0x384B9020), "3.1 (40.72)", "600",   2016, "(Hyperion)", 43, 0},
    VariantExpectation{row(kick3_1_40_72, 0x86577700), "3.1 (40.72)", "1200",  2016, "(Hyperion)", 43, 0},
    VariantExpectation{row(kick3_1_40_72, 0xE6F41CEE), "3.1 (40.72)", "3000",  2016, "(Hyperion)", 42, 0},
    VariantExpectation{row(kick3_1_40_72, 0x487E030C), "3.1 (40.72)", "4000",  2016, "(Hyperion)", 42, 0},
    VariantExpectation{row(kick3_1_40_72, 0xA2358473), "3.1 (40.72)", "4000T", 2016, "(Hyperion)", 43, 1},

    VariantExpectation{row(kick3_x_45_62, 0x74E214A2), "3.x (45.62)", "1200",  2014, "(Cloanto)", 43, 0},
    VariantExpectation{row(kick3_x_45_62, 0xBB7FA9E3), "3.x (45.62)", "3000",  2014, "(Cloanto)", 42, 0},
    VariantExpectation{row(kick3_x_45_62, 0xE6D43C2B), "3.x (45.62)", "4000",  2014, "(Cloanto)", 42, 0},

    VariantExpectation{row(kick3_x_45_64, 0x40DC9858), "3.x (45.64)", "600",   2016, "(Cloanto)", 43, 0},
    VariantExpectation{row(kick3_x_45_64, 0x4B5250D4), "3.x (45.64)", "1200",  2016, "(Cloanto)", 43, 0},
    VariantExpectation{row(kick3_x_45_64, 0x91F7E605), "3.x (45.64)", "3000",  2016, "(Cloanto)", 42, 0},
    VariantExpectation{row(kick3_x_45_64, 0xBD187881), "3.x (45.64)", "4000",  2016, "(Cloanto)", 42, 0},
    VariantExpectation{row(kick3_x_45_64, 0x36B716BB), "3.x (45.64)", "4000T", 2016, "(Cloanto)", 43, 0},

    VariantExpectation{row(kick3_1_4_46_143, 0x40674914), "3.1.4 (46.143)",    "600",   2018, "(Hyperion)", 43, 0},
    VariantExpectation{row(kick3_1_4_46_143, 0xBE662BCF), "3.1.4 (46.143) v2", "600",   2018, "(Hyperion)", 43, 0},
    VariantExpectation{row(kick3_1_4_46_143, 0xBBDE2B17), "3.1.4 (46.143)",    "1200",  2018, "(Hyperion)", 43, 0},
    VariantExpectation{row(kick3_1_4_46_143, 0x39DD0DD3), "3.1.4 (46.143) v2", "1200",  2018, "(Hyperion)", 43, 0},
    VariantExpectation{row(kick3_1_4_46_143, 0x92E13716), "3.1.4 (46.143)",    "2000",  2018, "(Hyperion)", 37, 1},
    VariantExpectation{row(kick3_1_4_46_143, 0xDD0F876A), "3.1.4 (46.143)",    "3000",  2018, "(Hyperion)", 42, 2},
    VariantExpectation{row(kick3_1_4_46_143, 0x1A9EF24E), "3.1.4 (46.143) v2", "3000",  2018, "(Hyperion)", 42, 2},
    VariantExpectation{row(kick3_1_4_46_143, 0xDB4414D3), "3.1.4 (46.143)",    "4000",  2018, "(Hyperion)", 42, 2},
    VariantExpectation{row(kick3_1_4_46_143, 0x48415049), "3.1.4 (46.143) v2", "4000",  2018, "(Hyperion)", 42, 2},
    VariantExpectation{row(kick3_1_4_46_143, 0x223EDFAC), "3.1.4 (46.143)",    "4000T", 2018, "(Hyperion)", 43, 3},

    VariantExpectation{row(kick3_2_47_96, 0x035D98F3), "3.2 (47.96)", "600",   2021, "(Hyperion)", 45, 0},
    VariantExpectation{row(kick3_2_47_96, 0xE3B7D1D5), "3.2 (47.96)", "1200",  2021, "(Hyperion)", 45, 0},
    VariantExpectation{row(kick3_2_47_96, 0x2A977A67), "3.2 (47.96)", "3000",  2021, "(Hyperion)", 44, 1},
    VariantExpectation{row(kick3_2_47_96, 0x6D8C7641), "3.2 (47.96)", "4000",  2021, "(Hyperion)", 44, 1},
    VariantExpectation{row(kick3_2_47_96, 0xD3D65F45), "3.2 (47.96)", "4000T", 2021, "(Hyperion)", 45, 2},

    VariantExpectation{row(kick3_x_45_66, 0x4DB45B1A), "3.x (45.66)", "600",   2017, "(Cloanto)", 43, 0},
    VariantExpectation{row(kick3_x_45_66, 0x95A124D9), "3.x (45.66)", "1200",  2017, "(Cloanto)", 43, 0},
    VariantExpectation{row(kick3_x_45_66, 0xDB22DCC3), "3.x (45.66)", "3000",  2017, "(Cloanto)", 42, 0},
    VariantExpectation{row(kick3_x_45_66, 0x288F19C4), "3.x (45.66)", "4000",  2017, "(Cloanto)", 42, 0},
    VariantExpectation{row(kick3_x_45_66, 0xE46E466D), "3.x (45.66)", "4000T", 2017, "(Cloanto)", 43, 0},

    VariantExpectation{row(kick3_2_47_102, 0x4CB8FDD9), "3.2 (47.102)", "600",   2021, "(Hyperion)", 45, 0},
    VariantExpectation{row(kick3_2_47_102, 0x7A47FC4D), "3.2 (47.102)", "1200",  2021, "(Hyperion)", 45, 0},
    VariantExpectation{row(kick3_2_47_102, 0x4F2D267C), "3.2 (47.102)", "3000",  2021, "(Hyperion)", 44, 1},
    VariantExpectation{row(kick3_2_47_102, 0xAF55C477), "3.2 (47.102)", "4000",  2021, "(Hyperion)", 44, 1},
    VariantExpectation{row(kick3_2_47_102, 0x96727F60), "3.2 (47.102)", "4000T", 2021, "(Hyperion)", 45, 2},

    VariantExpectation{row1116(48, 0xB6B3E987), "3.1 beta (40.3)", "600",  1993, "", 43, 1},
    VariantExpectation{row(kick3_1beta_40_3, 0x87F7C4FC),     "3.1 beta (40.3)", "4000", 1993, "", 42, 0}),
    [](const ::testing::TestParamInfo<VariantExpectation>& info) {
        // Size and mark belong in the name because row and checksum do not tell the cases apart,
        // and GoogleTest needs unique names. Row 4 with 0x56F2E2A6 occurs four times, for example
        // as Row4_512K_56F2E2A6_Mark0000 and Row4_256K_56F2E2A6_MarkA1E5.
        const Image& image = info.param.image;
        char name[48];
        // The cast makes the argument match %X whatever type std::uint32_t stands for on the
        // platform. The names stay under 30 characters, well within the buffer.
        std::snprintf(name, sizeof name, "Row%u_%zuK_%08X_Mark%02X%02X", image.row,
                      image.size / 1024, static_cast<unsigned>(image.storedChecksum),
                      image.mark[0], image.mark[1]);
        return std::string(name);
    });
// clang-format on

// --- Stored checksums that no case of the row lists ---

struct UnlistedChecksum {
    Image image;
    // The full text, either badChecksum with the image's own digits or unknownVersion for rows 38
    // and 41.
    std::string failure;
};

void PrintTo(const UnlistedChecksum& c, std::ostream* out) {
    PrintTo(c.image, out);
}

class UnlistedChecksumTest : public ::testing::TestWithParam<UnlistedChecksum> {};

// The images here carry a standard signature and mark, so the failure can come only from the step
// after those two checks. That also covers a patched image's checksum without its patched header:
// row 24 with 0x89D49334 passes with signature 11 16, but here, with 11 14, it ends in "Bad
// checksum (89D49334)".
TEST_P(UnlistedChecksumTest, FailsWithTheRowsText) {
    const HeaderChecks checks(GetParam().image);
    Identification identification;
    // Only the text is compared; what a failed check leaves in the identification is not laid down
    // here.
    EXPECT_EQ(checkHeader(checks.input(), identification), GetParam().failure);
}

// Every row with a variant rule, with a checksum that none of its cases lists: eight digits, upper
// case, leading zeros kept. Rows 38 and 41 take such an image for an unknown release.
// clang-format off
INSTANTIATE_TEST_SUITE_P(HeaderChecks, UnlistedChecksumTest, ::testing::Values(
    UnlistedChecksum{row(kick1_1_31_34, 0x00ABCDEF),  badChecksum("00ABCDEF")},
    UnlistedChecksum{row(kick1_2_33_180, 0x00ABCDEF),  badChecksum("00ABCDEF")},
    UnlistedChecksum{row(kick1_3_34_5, 0x00ABCDEF),  badChecksum("00ABCDEF")},
    UnlistedChecksum{row(kick2_0_36_141, 0x00ABCDEF), badChecksum("00ABCDEF")},
    UnlistedChecksum{row(kick2_04_37_175, 0x00ABCDEF), badChecksum("00ABCDEF")},
    UnlistedChecksum{row(kick2_0x_37_210, 0x00ABCDEF), badChecksum("00ABCDEF")},
    UnlistedChecksum{row(kick3_0_39_106, 0x00ABCDEF), badChecksum("00ABCDEF")},
    UnlistedChecksum{row(kick3_1_40_55, 0x00ABCDEF), badChecksum("00ABCDEF")},
    UnlistedChecksum{row(kick3_1_40_62, 0x00ABCDEF), badChecksum("00ABCDEF")},
    UnlistedChecksum{row(kick3_1_40_68, 0x00ABCDEF), badChecksum("00ABCDEF")},
    UnlistedChecksum{row(kick3_1_40_70, 0x00ABCDEF), badChecksum("00ABCDEF")},
    UnlistedChecksum{row(cdtvExtended2_30_37_201, 0x00ABCDEF), badChecksum("00ABCDEF")},
    UnlistedChecksum{row(kick3_x_45_61, 0x00ABCDEF), badChecksum("00ABCDEF")},
    UnlistedChecksum{row(kick3_1_40_72, 0x00ABCDEF), badChecksum("00ABCDEF")},
    UnlistedChecksum{row(kick3_x_45_62, 0x00ABCDEF), unknownVersion},
    UnlistedChecksum{row(kick3_x_45_64, 0x00ABCDEF), badChecksum("00ABCDEF")},
    UnlistedChecksum{row(kick3_1_4_46_143, 0x00ABCDEF), unknownVersion},
    UnlistedChecksum{row(kick3_2_47_96, 0x00ABCDEF), badChecksum("00ABCDEF")},
    UnlistedChecksum{row(kick3_x_45_66, 0x00ABCDEF), badChecksum("00ABCDEF")},
    UnlistedChecksum{row(kick3_2_47_102, 0x00ABCDEF), badChecksum("00ABCDEF")},
    UnlistedChecksum{row(kick3_1beta_40_3, 0x00ABCDEF), badChecksum("00ABCDEF")},
    // A listed checksum of another row, or of another variant of the same row, is no help.
    UnlistedChecksum{row(kick3_x_45_61, 0x74E214A2), badChecksum("74E214A2")},
    UnlistedChecksum{row(kick3_x_45_62, 0x6A726C2D), unknownVersion},
    UnlistedChecksum{row(kick3_x_45_62, 0x5F78EA6C), unknownVersion},
    // The checksums of a patched image need its patched header bytes as well.
    UnlistedChecksum{row(kick3_1_40_62, 0x89D49334), badChecksum("89D49334")},
    UnlistedChecksum{row(kick3_1_40_68, 0xAE733766), badChecksum("AE733766")},
    UnlistedChecksum{row(kick3_1_40_70, 0x356714E3), badChecksum("356714E3")},
    UnlistedChecksum{row(kick3_1beta_40_3, 0xB6B3E987), badChecksum("B6B3E987")},
    UnlistedChecksum{row(kick1_3_34_5, 0x524A9693),  badChecksum("524A9693")},
    UnlistedChecksum{row256K(4, 0xFFFFFFFF, standardMark), badChecksum("FFFFFFFF")}),
    [](const ::testing::TestParamInfo<UnlistedChecksum>& info) {
        // Row and checksum are enough for a unique name in this table, as in Row4_FFFFFFFF. A
        // second case with the same pair but another size or mark would need more in the name.
        char name[40];
        std::snprintf(name, sizeof name, "Row%u_%08X", info.param.image.row,
                      static_cast<unsigned>(info.param.image.storedChecksum));
        return std::string(name);
    });
// clang-format on

// --- Rows without a rule, 1 MB images, and the order of the steps ---

constexpr unsigned rowsWithRule[] = {2,  4,  5,  11, 15, 16, 21, 22, 24, 26, 27,
                                     32, 36, 37, 38, 39, 41, 42, 45, 46, 48};

// Searches a list kept by hand. A row that gains a variant rule has to be added to it, or the test
// below expects that row to accept any checksum; a row listed without having a rule would be
// passed over unnoticed.
bool hasRule(unsigned index) {
    return std::find(std::begin(rowsWithRule), std::end(rowsWithRule), index) !=
           std::end(rowsWithRule);
}

TEST(HeaderChecksTest, RowWithoutRulePassesWithAnyStoredChecksum) {
    for (unsigned index = 0; index < catalogueRowCount; ++index) {
        if (hasRule(index)) {
            continue;
        }
        // The lowest and the highest value and one in between. The middle one is the checksum that
        // UnlistedChecksumTest uses to make every row with a rule fail.
        for (std::uint32_t checksum : {0x00000000u, 0x00ABCDEFu, 0xFFFFFFFFu}) {
            // The checksum is printed in decimal here, so 0x00ABCDEF appears in a failure message
            // as 11259375.
            SCOPED_TRACE(::testing::Message() << "row " << index << " checksum " << checksum);
            const HeaderChecks checks(row(index, checksum));
            Identification identification;
            EXPECT_EQ(checkHeader(checks.input(), identification), std::nullopt);
            // Compares the whole entry, so cells that are empty in the stored row must still be
            // empty after the check.
            EXPECT_EQ(identification.effectiveEntry, kickstartCatalogue()[index]);
            EXPECT_EQ(identification.variantCode, 0u);
        }
    }
}

// A 1 MB image is a custom Kickstart: whatever its row and stored checksum, it keeps the stored
// row, empty cells included.
TEST(HeaderChecksTest, OneMegabyteImageKeepsTheStoredRow) {
    // All of these rows but 25 have a variant rule. Rows 38 and 41 are the ones that answer an
    // unlisted checksum with the unknown version text at 512 KB.
    for (unsigned index : {15u, 16u, 24u, 26u, 27u, 32u, 41u, 38u, 25u}) {
        SCOPED_TRACE(index);
        // At 512 KB this checksum fails for every row of the list that has a rule. Passing here
        // shows that a 1 MB image is not held to the list of variants at all.
        const HeaderChecks checks({.size = size1M, .row = index, .storedChecksum = 0x00ABCDEF});
        Identification identification;
        EXPECT_EQ(checkHeader(checks.input(), identification), std::nullopt);
        EXPECT_EQ(identification.effectiveEntry, kickstartCatalogue()[index]);
        EXPECT_EQ(identification.variantCode, 0u);
    }
}

TEST(HeaderChecksTest, OneMegabyteImageOfRow41HasAnEmptyLabelEvenWithAListedChecksum) {
    // At 512 KB this row and checksum are the 4000T variant, with a label, 43 modules and code 3.
    // At 1 MB none of that may be filled in. Signature 11 09 is accepted here because of the size,
    // so the image gets past the first check.
    const HeaderChecks checks(
        {.size = size1M, .row = kick3_1_4_46_143, .storedChecksum = 0x223EDFAC, .signature = signature1109});
    Identification identification;
    EXPECT_EQ(checkHeader(checks.input(), identification), std::nullopt);
    EXPECT_EQ(identification.effectiveEntry.versionLabel, "");
    EXPECT_EQ(identification.effectiveEntry.model, "");
    EXPECT_EQ(identification.effectiveEntry.expectedModules, 0);
    EXPECT_EQ(identification.variantCode, 0u);
}

TEST(HeaderChecksTest, OneMegabyteImageOfNoRowIsTheUnknownVersion) {
    // Built with the default row because the constructor needs one to take key bytes from; the
    // unknown index is set afterwards.
    HeaderChecks checks({.size = size1M, .storedChecksum = 0x12345678});
    // A copy, since input() gives only const access. The bytes still hold the key of a known row,
    // so the result shows that checkHeader goes by romIndex and does not look the key up again.
    HeaderInput input = checks.input();
    input.romIndex = unknownRomIndex;
    Identification identification;
    EXPECT_EQ(checkHeader(input, identification), std::nullopt);
    EXPECT_EQ(identification.effectiveEntry, CatalogueEntry{.versionLabel = "unknown version"});
    EXPECT_EQ(identification.variantCode, 0u);
}

// Nothing of an earlier identification survives: the entry and variantCode start afresh.
TEST(HeaderChecksTest, EachCheckStartsFromTheStoredRow) {
    // Shared by both checks below on purpose; a fresh object for the second one would hide
    // anything left over from the first.
    Identification identification;
    const HeaderChecks earlier(row(kick3_1_4_46_143, 0x223EDFAC));
    ASSERT_EQ(checkHeader(earlier.input(), identification), std::nullopt);
    // Makes sure that the first check really leaves a code and a label behind. Without them the
    // expectations at the end would hold even if nothing were reset.
    ASSERT_EQ(identification.variantCode, 3u);
    ASSERT_EQ(identification.effectiveEntry.versionLabel, "3.1.4 (46.143)");

    // Only the size differs from the earlier image. The same row and checksum now have to give the
    // stored row, with the code back from 3 to 0.
    const HeaderChecks later({.size = size1M, .row = kick3_1_4_46_143, .storedChecksum = 0x223EDFAC});
    EXPECT_EQ(checkHeader(later.input(), identification), std::nullopt);
    // 41 is the row that kick3_1_4_46_143 stands for.
    EXPECT_EQ(identification.effectiveEntry, kickstartCatalogue()[41]);
    EXPECT_EQ(identification.variantCode, 0u);
}

TEST(HeaderChecksTest, SignatureIsCheckedBeforeMarkAndMarkBeforeVariant) {
    Identification identification;
    // Wrong in three ways at once: signature, mark and a checksum that the row does not list. Only
    // the first failure is reported, so its text tells which check ran first.
    const HeaderChecks both(
        {.row = kick1_1_31_34, .storedChecksum = 0x00ABCDEF, .signature = {0, 0, 0, 0}, .mark = {0, 0, 0, 0}});
    EXPECT_EQ(checkHeader(both.input(), identification), wrongSignature);
    // The signature is left at its valid default, which makes the mark the first fault; the
    // unlisted checksum behind it must not be the one reported.
    const HeaderChecks markAndChecksum(
        {.row = kick1_1_31_34, .storedChecksum = 0x00ABCDEF, .mark = {0, 0, 0, 0}});
    EXPECT_EQ(checkHeader(markAndChecksum.input(), identification), wrongMark);
}

// Runs the whole sequence where MarkTest runs the mark check alone. The same row, checksum and
// mark pass at 256 KB as a variant with code 1. At 512 KB the listed checksum does not make up for
// the mark, and the failure names the mark and not the checksum.
TEST(HeaderChecksTest, PatchedMarkIn512KImageFailsTheMarkCheck) {
    const HeaderChecks checks(
        {.size = size512K, .row = kick1_2_33_180, .storedChecksum = 0x56F2E2A6, .mark = mark1116});
    Identification identification;
    EXPECT_EQ(checkHeader(checks.input(), identification), wrongMark);
}

// Images too short to hold the header fail cleanly instead of reading past their end.
TEST(HeaderChecksTest, ShortInputFailsWithoutReadingPastIt) {
    // The right beginning of a standard signature, but only two of its four bytes, so comparing
    // just the bytes present would accept it.
    const std::vector<std::uint8_t> twoBytes = {0x11, 0x14};
    Identification identification;
    // The input is built directly, without HeaderChecks, whose constructor reads a checksum 24
    // bytes before the end and so needs a longer image. The members not named here keep their
    // defaults.
    EXPECT_EQ(checkHeader({.image = twoBytes, .romIndex = kick3_1_40_63}, identification), wrongSignature);

    // Long enough for a complete, valid signature, so the first check passes and the mark check is
    // reached. Bytes 8 and 9 agree with the standard mark, but bytes 10 and 11 are missing, which
    // has to count as a wrong mark.
    const std::vector<std::uint8_t> tenBytes = {0x11, 0x14, 0x4E, 0xF9, 0, 0, 0, 0, 0x00, 0x00};
    EXPECT_EQ(checkHeader({.image = tenBytes, .romIndex = kick3_1_40_63}, identification), wrongMark);

    // With no bytes at all the signature check already fails, so the mark exceptions listed for
    // this row are not reached.
    EXPECT_EQ(checkHeader({.image = Bytes{}, .romIndex = kick1_2_33_180}, identification), wrongSignature);
}

// The entries the variants make are the ones the identification completes for images: each is
// its row with the variant's cells, so a caller sizing its texts by them sees every summary.
TEST(HeaderChecksTest, VariantEntriesAreTheRowsCompletedByEachCase) {
    // Called without any image, so the list cannot depend on an earlier identification.
    const std::vector<CatalogueEntry> entries = variantEntries();
    const HeaderChecks ntsc({.size = size256K, .row = kick1_1_31_34, .storedChecksum = 0x3A284FF8});
    Identification identification;
    // The comparison below reads the identification, so it makes sense only after a check that
    // passed.
    ASSERT_EQ(checkHeader(ntsc.input(), identification), std::nullopt);
    // Compares only the label, model, year and annotation, the cells that make up a summary. The
    // key and the module count are left out, so a difference there goes unnoticed by this test.
    const auto same = [&](const CatalogueEntry& entry) {
        return entry.versionLabel == identification.effectiveEntry.versionLabel &&
               entry.model == identification.effectiveEntry.model &&
               entry.year == identification.effectiveEntry.year &&
               entry.annotation == identification.effectiveEntry.annotation;
    };
    // Exactly one match rules out both a variant that is missing from the list and one that is in
    // it twice. The row's other variant differs in model and year, 1000 PAL and 1986 against 1000
    // NTSC and 1985, and so does not count.
    EXPECT_EQ(std::count_if(entries.begin(), entries.end(), same), 1);
    for (const CatalogueEntry& entry : entries) {
        // Stored rows may leave these cells empty for the variant to fill, as row 41 does. An
        // empty one here would mean that a variant does not complete its row.
        EXPECT_FALSE(entry.versionLabel.empty());
        // Prints the label, because the loop has no index or trace to tell which entry failed.
        EXPECT_FALSE(entry.model.empty()) << entry.versionLabel;
    }
}

}  // namespace
}  // namespace vindle
