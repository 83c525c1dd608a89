// SPDX-License-Identifier: MIT
#include "analysis/header_checks.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <span>
#include <string_view>

#include "analysis/kickstart_layout.h"
#include "base/failure_texts.h"

namespace vindle {

namespace {

// The stored checksums that one exception accepts, written like the "or" of a table cell.
class ChecksumList {
public:
    // An empty list accepts no checksum, so an exception that leaves storedChecksums out can never
    // match.
    constexpr ChecksumList() = default;
    constexpr ChecksumList(std::initializer_list<std::uint32_t> values) {
        // More values than fit is not a constant expression, so such a table does not compile.
        if (values.size() > values_.size()) throw "too many checksums for one exception";
        // The size check above comes first because this loop writes without a bound of its own.
        for (std::uint32_t value : values)
            values_[count_++] = value;
    }

    // The search stops at count_, not at the end of the array. With one value given, as in
    // {0x89D49334}, the second cell still holds its initial 0, and a search of the whole array
    // would accept an image whose stored checksum is 0.
    constexpr bool contains(std::uint32_t value) const {
        return std::find(values_.begin(), values_.begin() + count_, value) !=
               values_.begin() + count_;
    }

private:
    // The capacity fits the longest lists in the tables below, which have two values. An exception
    // with a third checksum needs a larger array here and no other change to the class.
    std::array<std::uint32_t, 2> values_{};
    std::size_t count_ = 0;
};

// A known patched or pre-release image whose signature or mark differs from the standard bytes.
// It is recognised by its row, its exact size and its stored checksum, and leaves a variantCode
// that tells the later stages which layout to expect.
struct HeaderException {
    // The default 0 is itself a real row, kick0_7, so an exception that leaves this cell out
    // belongs to that row and not to none.
    unsigned romIndex = 0;
    // These bytes are compared with the signature or with the mark, depending on which of the two
    // tables the exception stands in. An entry moved to the other table would be compared with the
    // wrong header field.
    FourBytes bytes{};
    std::size_t imageSize = 0;
    ChecksumList storedChecksums{};
    // The number has a meaning only together with the row: the patched 40.62 image leaves 1, the
    // patched 40.70 image leaves 2. It must agree with the whenVariantCode of the cases that are
    // to pick up the image.
    unsigned variantCode = 0;
};

// One variant of a catalogue row. Every condition that is given must hold; the cells that are
// given replace those of the effectiveEntry.
struct VariantCase {
    // As in HeaderException, a cell left out means row 0, kick0_7.
    unsigned romIndex = 0;
    std::optional<std::uint32_t> whenChecksum{};
    // Compared with the code the signature and mark checks left behind, which is 0 when both
    // passed on standard bytes. A case with 0 here therefore means the image needed no header
    // exception.
    std::optional<unsigned> whenVariantCode{};
    // Needed where row, checksum and code together do not tell two images apart. The two
    // kick1_2_33_180 exceptions share checksum 0x56F2E2A6 and code 1, so their cases are separated
    // by the mark alone.
    std::optional<FourBytes> whenMark{};
    std::optional<std::string_view> versionLabel{};
    std::optional<std::string_view> model{};
    std::optional<std::int32_t> year{};
    // A text that is given but empty still counts as given and replaces the row's cell. Leaving
    // the cell out keeps what the row says, so the two are not interchangeable.
    std::optional<std::string_view> annotation{};
    std::optional<std::uint8_t> modules{};
    // The final code for the later stages, as opposed to whenVariantCode, which is a condition. If
    // left out, the code from the header exception stays: the 40.62 beta case keeps its 1.
    std::optional<unsigned> variantCode{};
};

// clang-format off
constexpr HeaderException signatureExceptions[] = {
    {.romIndex = kick3_1_40_62,           .bytes = patchedSignature, .imageSize = imageSize512K, .storedChecksums = {0x89D49334},             .variantCode = 1},
    {.romIndex = kick3_1_40_68,           .bytes = patchedSignature, .imageSize = imageSize512K, .storedChecksums = {0xAE733766, 0xDB4247E0}, .variantCode = 1},
    {.romIndex = kick3_1_40_70,           .bytes = patchedSignature, .imageSize = imageSize512K, .storedChecksums = {0x356714E3},             .variantCode = 2},
    {.romIndex = kick3_1beta_40_3,        .bytes = patchedSignature, .imageSize = imageSize512K, .storedChecksums = {0xB6B3E987},             .variantCode = 1},
};

// No row here also appears in signatureExceptions, so a code left by the signature check is not
// overwritten by the mark check. A row placed in both tables would lose the first code when both
// exceptions matched.
constexpr HeaderException markExceptions[] = {
    {.romIndex = kick1_2_33_180,          .bytes = {0xA1, 0xE5, 0xD6, 0xDA}, .imageSize = imageSize256K, .storedChecksums = {0x56F2E2A6},             .variantCode = 1},
    {.romIndex = kick1_2_33_180,          .bytes = {0x11, 0x16, 0x78, 0x83}, .imageSize = imageSize256K, .storedChecksums = {0x56F2E2A6},             .variantCode = 1},
    {.romIndex = kick1_3_34_5,            .bytes = {0xD6, 0x8A, 0x3D, 0xCA}, .imageSize = imageSize256K, .storedChecksums = {0x15267DB3, 0x524A9693}, .variantCode = 1},
};

// Where a case names a variantCode left by a header exception, it also names the checksum that
// exception accepted, so every two cases of a row differ in a condition they both give.
constexpr VariantCase variantCases[] = {
    {.romIndex = kick1_1_31_34,           .whenChecksum = 0x3A284FF8, .model = "1000 NTSC", .year = 1985},
    {.romIndex = kick1_1_31_34,           .whenChecksum = 0xCA71F279, .model = "1000 PAL",  .year = 1986},

    {.romIndex = kick1_2_33_180,          .whenChecksum = 0x56F2E2A6, .whenVariantCode = 0,                                   .year = 1986, .annotation = "",                              .modules = 23},
    {.romIndex = kick1_2_33_180,          .whenVariantCode = 1,       .whenMark = FourBytes{0xA1, 0xE5, 0xD6, 0xDA},          .year = 1988, .annotation = "(hack Guardian 1.1 antivirus)", .modules = 23},
    {.romIndex = kick1_2_33_180,          .whenVariantCode = 1,       .whenMark = FourBytes{0x11, 0x16, 0x78, 0x83},          .year = 1988, .annotation = "(hack Guardian 1.2 antivirus)", .modules = 22},

    {.romIndex = kick1_3_34_5,            .whenChecksum = 0x15267DB3, .whenVariantCode = 0, .model = "500/1000/2000/CDTV", .year = 1987, .annotation = "",                                  .modules = 24},
    {.romIndex = kick1_3_34_5,            .whenChecksum = 0x150B7DB3,                       .model = "3000",               .year = 1987, .annotation = "",                                  .modules = 24},
    {.romIndex = kick1_3_34_5,            .whenChecksum = 0x524A9693, .whenVariantCode = 1, .model = "500/1000/2000",      .year = 1988, .annotation = "(hack Guardian 1.2 antivirus RAM)", .modules = 22},
    {.romIndex = kick1_3_34_5,            .whenChecksum = 0x15267DB3, .whenVariantCode = 1, .model = "500/1000/2000",      .year = 1988, .annotation = "(hack Guardian 1.2 antivirus FDD)", .modules = 23},

    {.romIndex = kick2_0_36_141,          .whenChecksum = 0xECEED72A, .annotation = ""},
    {.romIndex = kick2_0_36_141,          .whenChecksum = 0x3FF72879, .annotation = "(bad)"},

    {.romIndex = kick2_04_37_175,         .whenChecksum = 0x000B927C, .versionLabel = "2.04 (37.175)",     .model = "500/2000", .modules = 40, .variantCode = 0},
    {.romIndex = kick2_04_37_175,         .whenChecksum = 0x54876DAB, .versionLabel = "2.04 (37.175)",     .model = "3000",     .modules = 42, .variantCode = 0},
    {.romIndex = kick2_04_37_175,         .whenChecksum = 0x73B3210E, .versionLabel = "2.04 pre (37.175)", .model = "500/2000", .modules = 40, .variantCode = 1},

    {.romIndex = kick2_0x_37_210,         .whenChecksum = 0x2A0F15A9, .versionLabel = "2.0x (37.210)",      .annotation = ""},
    {.romIndex = kick2_0x_37_210,         .whenChecksum = 0xE66F399A, .versionLabel = "2.0x Plus (37.210)", .annotation = "(hack)"},

    {.romIndex = kick3_0_39_106,          .whenChecksum = 0x8B56E930, .model = "1200", .modules = 43},
    {.romIndex = kick3_0_39_106,          .whenChecksum = 0x3E3BB5E7, .model = "4000", .modules = 42},

    {.romIndex = kick3_1_40_55,           .whenChecksum = 0x97DC36A2, .model = "3000", .annotation = ""},
    {.romIndex = kick3_1_40_55,           .whenChecksum = 0xF90A56C0, .model = "4000", .annotation = "(hack)"},

    {.romIndex = kick3_1_40_62,           .whenChecksum = 0x89D49334, .whenVariantCode = 1, .versionLabel = "3.1 beta (40.62)", .model = "600",  .modules = 43},
    {.romIndex = kick3_1_40_62,           .whenChecksum = 0x0CC4ABE0, .whenVariantCode = 0, .versionLabel = "3.1 (40.62)",      .model = "3000", .modules = 42},

    {.romIndex = kick3_1_40_68,           .whenChecksum = 0xAE733766, .whenVariantCode = 1, .versionLabel = "3.1 beta (40.68)", .model = "600",  .annotation = "",                        .modules = 43},
    {.romIndex = kick3_1_40_68,           .whenChecksum = 0xDB4247E0, .whenVariantCode = 1, .versionLabel = "3.1 beta (40.68)", .model = "600",  .annotation = "(hack)",                  .modules = 43},
    {.romIndex = kick3_1_40_68,           .whenChecksum = 0x87BA7A3E, .whenVariantCode = 0, .versionLabel = "3.1 (40.68)",      .model = "1200", .annotation = "",                        .modules = 43},
    {.romIndex = kick3_1_40_68,           .whenChecksum = 0x8F4C0C67,                       .versionLabel = "3.1 (40.68)",      .model = "3000", .annotation = "",                        .modules = 42},
    {.romIndex = kick3_1_40_68,           .whenChecksum = 0x45C3145E,                       .versionLabel = "3.1 (40.68)",      .model = "4000", .annotation = "",                        .modules = 42},
    {.romIndex = kick3_1_40_68,           .whenChecksum = 0x44C3115E,                       .versionLabel = "3.1 (40.68)",      .model = "4000", .annotation = "(hack Cloanto emulator)", .modules = 42},

    {.romIndex = kick3_1_40_70,           .whenChecksum = 0x356714E3, .whenVariantCode = 2, .versionLabel = "3.1 beta (40.70)", .model = "600",   .annotation = "(hack)", .modules = 43, .variantCode = 2},
    {.romIndex = kick3_1_40_70,           .whenChecksum = 0xA580A2DE,                       .versionLabel = "3.1 (40.70)",      .model = "4000",  .annotation = "",       .modules = 42, .variantCode = 0},
    {.romIndex = kick3_1_40_70,           .whenChecksum = 0x4E5728D3,                       .versionLabel = "3.1 (40.70)",      .model = "3000",  .annotation = "(hack)", .modules = 42, .variantCode = 0},
    {.romIndex = kick3_1_40_70,           .whenChecksum = 0x47BCEC13,                       .versionLabel = "3.1 (40.70)",      .model = "4000T", .annotation = "",       .modules = 43, .variantCode = 1},
    {.romIndex = kick3_1_40_70,           .whenChecksum = 0xE20F9194,                       .versionLabel = "3.1 (40.70)",      .model = "4000",  .annotation = "(hack)", .modules = 42, .variantCode = 0},
    {.romIndex = kick3_1_40_70,           .whenChecksum = 0x960F9194,                       .versionLabel = "3.1 (40.70)",      .model = "4000",  .annotation = "(hack)", .modules = 42, .variantCode = 0},

    {.romIndex = cdtvExtended2_30_37_201, .whenChecksum = 0x7AB01A03, .versionLabel = "CDTV extended 2.30 (37.201)", .model = "CDTV"},
    {.romIndex = cdtvExtended2_30_37_201, .whenChecksum = 0x94FEF2C2, .versionLabel = "A570 extended 2.30 (37.201)", .model = "A570"},

    {.romIndex = kick3_x_45_61,           .whenChecksum = 0x6A726C2D, .model = "600",   .modules = 43},
    {.romIndex = kick3_x_45_61,           .whenChecksum = 0x74E824A9, .model = "1200",  .modules = 43},
    {.romIndex = kick3_x_45_61,           .whenChecksum = 0xBB82B9EA, .model = "3000",  .modules = 42},
    {.romIndex = kick3_x_45_61,           .whenChecksum = 0xE6DA4C32, .model = "4000",  .modules = 42},
    {.romIndex = kick3_x_45_61,           .whenChecksum = 0x5F78EA6C, .model = "4000T", .modules = 42},

    {.romIndex = kick3_1_40_72,           .whenChecksum = 0x384B9020, .model = "600",   .modules = 43},
    {.romIndex = kick3_1_40_72,           .whenChecksum = 0x86577700, .model = "1200",  .modules = 43},
    {.romIndex = kick3_1_40_72,           .whenChecksum = 0xE6F41CEE, .model = "3000",  .modules = 42},
    {.romIndex = kick3_1_40_72,           .whenChecksum = 0x487E030C, .model = "4000",  .modules = 42},
    {.romIndex = kick3_1_40_72,           .whenChecksum = 0xA2358473, .model = "4000T", .modules = 43, .variantCode = 1},

    {.romIndex = kick3_x_45_62,           .whenChecksum = 0x74E214A2, .model = "1200",  .modules = 43},
    {.romIndex = kick3_x_45_62,           .whenChecksum = 0xBB7FA9E3, .model = "3000",  .modules = 42},
    {.romIndex = kick3_x_45_62,           .whenChecksum = 0xE6D43C2B, .model = "4000",  .modules = 42},

    {.romIndex = kick3_x_45_64,           .whenChecksum = 0x40DC9858, .model = "600",   .modules = 43},
    {.romIndex = kick3_x_45_64,           .whenChecksum = 0x4B5250D4, .model = "1200",  .modules = 43},
    {.romIndex = kick3_x_45_64,           .whenChecksum = 0x91F7E605, .model = "3000",  .modules = 42},
    {.romIndex = kick3_x_45_64,           .whenChecksum = 0xBD187881, .model = "4000",  .modules = 42},
    {.romIndex = kick3_x_45_64,           .whenChecksum = 0x36B716BB, .model = "4000T", .modules = 43},

    {.romIndex = kick3_x_45_66,           .whenChecksum = 0x4DB45B1A, .model = "600",   .modules = 43},
    {.romIndex = kick3_x_45_66,           .whenChecksum = 0x95A124D9, .model = "1200",  .modules = 43},
    {.romIndex = kick3_x_45_66,           .whenChecksum = 0xDB22DCC3, .model = "3000",  .modules = 42},
    {.romIndex = kick3_x_45_66,           .whenChecksum = 0x288F19C4, .model = "4000",  .modules = 42},
    {.romIndex = kick3_x_45_66,           .whenChecksum = 0xE46E466D, .model = "4000T", .modules = 43},

    {.romIndex = kick3_1_4_46_143,        .whenChecksum = 0x40674914, .versionLabel = "3.1.4 (46.143)",    .model = "600",   .modules = 43, .variantCode = 0},
    {.romIndex = kick3_1_4_46_143,        .whenChecksum = 0xBE662BCF, .versionLabel = "3.1.4 (46.143) v2", .model = "600",   .modules = 43, .variantCode = 0},
    {.romIndex = kick3_1_4_46_143,        .whenChecksum = 0xBBDE2B17, .versionLabel = "3.1.4 (46.143)",    .model = "1200",  .modules = 43, .variantCode = 0},
    {.romIndex = kick3_1_4_46_143,        .whenChecksum = 0x39DD0DD3, .versionLabel = "3.1.4 (46.143) v2", .model = "1200",  .modules = 43, .variantCode = 0},
    {.romIndex = kick3_1_4_46_143,        .whenChecksum = 0x92E13716, .versionLabel = "3.1.4 (46.143)",    .model = "2000",  .modules = 37, .variantCode = 1},
    {.romIndex = kick3_1_4_46_143,        .whenChecksum = 0xDD0F876A, .versionLabel = "3.1.4 (46.143)",    .model = "3000",  .modules = 42, .variantCode = 2},
    {.romIndex = kick3_1_4_46_143,        .whenChecksum = 0x1A9EF24E, .versionLabel = "3.1.4 (46.143) v2", .model = "3000",  .modules = 42, .variantCode = 2},
    {.romIndex = kick3_1_4_46_143,        .whenChecksum = 0xDB4414D3, .versionLabel = "3.1.4 (46.143)",    .model = "4000",  .modules = 42, .variantCode = 2},
    {.romIndex = kick3_1_4_46_143,        .whenChecksum = 0x48415049, .versionLabel = "3.1.4 (46.143) v2", .model = "4000",  .modules = 42, .variantCode = 2},
    {.romIndex = kick3_1_4_46_143,        .whenChecksum = 0x223EDFAC, .versionLabel = "3.1.4 (46.143)",    .model = "4000T", .modules = 43, .variantCode = 3},

    {.romIndex = kick3_2_47_96,           .whenChecksum = 0x035D98F3, .model = "600",   .modules = 45, .variantCode = 0},
    {.romIndex = kick3_2_47_96,           .whenChecksum = 0xE3B7D1D5, .model = "1200",  .modules = 45, .variantCode = 0},
    {.romIndex = kick3_2_47_96,           .whenChecksum = 0x2A977A67, .model = "3000",  .modules = 44, .variantCode = 1},
    {.romIndex = kick3_2_47_96,           .whenChecksum = 0x6D8C7641, .model = "4000",  .modules = 44, .variantCode = 1},
    {.romIndex = kick3_2_47_96,           .whenChecksum = 0xD3D65F45, .model = "4000T", .modules = 45, .variantCode = 2},

    {.romIndex = kick3_2_47_102,          .whenChecksum = 0x4CB8FDD9, .model = "600",   .modules = 45, .variantCode = 0},
    {.romIndex = kick3_2_47_102,          .whenChecksum = 0x7A47FC4D, .model = "1200",  .modules = 45, .variantCode = 0},
    {.romIndex = kick3_2_47_102,          .whenChecksum = 0x4F2D267C, .model = "3000",  .modules = 44, .variantCode = 1},
    {.romIndex = kick3_2_47_102,          .whenChecksum = 0xAF55C477, .model = "4000",  .modules = 44, .variantCode = 1},
    {.romIndex = kick3_2_47_102,          .whenChecksum = 0x96727F60, .model = "4000T", .modules = 45, .variantCode = 2},

    {.romIndex = kick3_1beta_40_3,        .whenChecksum = 0xB6B3E987, .whenVariantCode = 1, .model = "600",  .modules = 43},
    {.romIndex = kick3_1beta_40_3,        .whenChecksum = 0x87F7C4FC, .whenVariantCode = 0, .model = "4000", .modules = 42},
};
// clang-format on

// For these rows an unknown stored checksum means an unknown release rather than a damaged one:
// their key is shared by builds whose checksums are not all known.
constexpr unsigned unknownVersionRows[] = {kick3_x_45_62, kick3_1_4_46_143};

// Two conditions separate two cases only if both cases give them and the values are unequal. A
// condition missing on one side accepts any value there, including the other side's, so it proves
// nothing.
template <typename T>
constexpr bool differ(const std::optional<T>& first, const std::optional<T>& second) {
    return first && second && *first != *second;
}

// At most one case of a row may hold for an image, so the order of the cases cannot matter.
constexpr bool casesExcludeEachOther() {
    // Starting second just after first visits each pair once and never compares a case with
    // itself, which would always look like a clash.
    for (auto first = std::begin(variantCases); first != std::end(variantCases); ++first) {
        for (auto second = first + 1; second != std::end(variantCases); ++second) {
            if (first->romIndex != second->romIndex) continue;
            // One differing condition is enough. For the two Guardian cases of kick1_2_33_180
            // there is no checksum to compare and both codes are 1, but the marks A1 E5 D6 DA and
            // 11 16 78 83 differ, so the pair passes.
            if (!differ(first->whenChecksum, second->whenChecksum) &&
                !differ(first->whenVariantCode, second->whenVariantCode) &&
                !differ(first->whenMark, second->whenMark)) {
                return false;
            }
        }
    }
    return true;
}

// identifyVariant stops at the first case that holds, so an overlap would make the result depend
// on table order. A new case that overlaps another of its row fails the build here.
static_assert(casesExcludeEachOther(), "two variant cases of one row can hold together");

std::optional<FourBytes> headerBytesAt(Bytes image, std::size_t offset) {
    // fourBytesAt indexes without a check, so the length is tested first. The mark at offset 8
    // needs an image of at least 12 bytes; a shorter one gives no value, which the callers treat
    // as a failed check.
    if (image.size() < offset + 4) return std::nullopt;
    return fourBytesAt(image, offset);
}

// The signatures that pass on their own; the 1 MB extended images of the CDTV, CD32 and A570
// start with one that a system ROM never has.
bool isStandardSignature(const FourBytes& found, bool isExtended) {
    // patchedSignature is in the list too, but its use is ExceptionOnly, which satisfies neither
    // condition below. It gives false here, and the decision passes to signatureExceptions.
    return std::any_of(kickstartSignatures.begin(), kickstartSignatures.end(),
                       [&](const KnownSignature& known) {
                           return known.bytes == found &&
                                  (known.use == SignatureUse::AnySize ||
                                   (known.use == SignatureUse::ExtendedOnly && isExtended));
                       });
}

// Header bytes pass when they are standard or match an exception; an exception that matches
// leaves its variantCode.
bool headerBytesPass(bool standard, std::optional<FourBytes> found,
                     std::span<const HeaderException> exceptions, const HeaderInput& input,
                     Identification& identification) {
    // This test must stay first: the loop below dereferences found, and an image too short to hold
    // the bytes must fail whatever else matches.
    if (!found) return false;
    // The code is left untouched here. In the mark check this matters: a code set by a signature
    // exception a moment earlier has to survive a standard mark.
    if (standard) return true;
    for (const HeaderException& exception : exceptions) {
        // All four conditions must hold together. Patched signature, row kick3_1_40_62, 512 KB and
        // checksum 0x89D49334 pass with code 1; the same bytes with that row's other checksum,
        // 0x0CC4ABE0, match no exception and are refused.
        if (exception.romIndex == input.romIndex && exception.bytes == *found &&
            exception.imageSize == input.image.size() &&
            exception.storedChecksums.contains(input.storedChecksum)) {
            identification.variantCode = exception.variantCode;
            return true;
        }
    }
    return false;
}

// The row of each case, side by side: a row's cases are found without reading the whole table
// (about 80 cases of some 150 bytes each, most of them for other rows).
constexpr auto variantRows = [] {
    // Position k here belongs to position k in variantCases; identifyVariant relies on this to get
    // from a found byte back to its case. Building the array from the table keeps the two in step
    // when cases are added or moved.
    std::array<std::uint8_t, std::size(variantCases)> rows{};
    for (std::size_t k = 0; k < rows.size(); ++k) {
        // The array is computed at compile time, where reaching a throw is an error. A row index
        // that does not fit stops the build instead of being cut to its low byte and taken for
        // another row.
        if (variantCases[k].romIndex > 0xFF) throw "a row index beyond one byte";
        rows[k] = static_cast<std::uint8_t>(variantCases[k].romIndex);
    }
    return rows;
}();

// A condition that is absent is skipped, so a case with none at all would hold for any image of
// its row. The row itself is not compared here; the caller has already selected the cases by row.
bool caseHolds(const VariantCase& variant, const HeaderInput& input, unsigned variantCode,
               const std::optional<FourBytes>& mark) {
    if (variant.whenChecksum && *variant.whenChecksum != input.storedChecksum) return false;
    if (variant.whenVariantCode && *variant.whenVariantCode != variantCode) return false;
    // Both sides are optionals, so an image without a readable mark is unequal to a given mark and
    // the case does not hold.
    if (variant.whenMark && variant.whenMark != mark) return false;
    return true;
}

// Cells the case leaves out keep their present value, so the entry must already hold the row's own
// data. The key and noChecksum have no counterpart in a case and stay as the row has them.
void applyCase(const VariantCase& variant, Identification& identification) {
    CatalogueEntry& entry = identification.effectiveEntry;
    entry.versionLabel = variant.versionLabel.value_or(entry.versionLabel);
    entry.model = variant.model.value_or(entry.model);
    entry.year = variant.year.value_or(entry.year);
    entry.annotation = variant.annotation.value_or(entry.annotation);
    entry.expectedModules = variant.modules.value_or(entry.expectedModules);
    // The row kick3_1_40_70 shows both uses: the 4000T case changes code 0 to 1, while the 600
    // case confirms the 2 its signature exception left. Without a value the earlier code stays.
    identification.variantCode = variant.variantCode.value_or(identification.variantCode);
}

}  // namespace

// Reads the first four bytes of the whole image, so for a 1 MB image this is the signature of the
// lower ROM, although the row came from the key in the upper half. May set variantCode, which is
// why it must run before identifyVariant.
CheckFailure checkSignature(const HeaderInput& input, Identification& identification) {
    const std::optional<FourBytes> found = headerBytesAt(input.image, signatureOffset);
    // The test of found comes first in the condition, so a missing signature is never
    // dereferenced. headerBytesPass then gets the empty value and refuses it.
    if (headerBytesPass(found && isStandardSignature(*found, input.isExtended), found,
                        signatureExceptions, input, identification)) {
        return std::nullopt;
    }
    return wrongSignatureText();
}

CheckFailure checkMark(const HeaderInput& input, Identification& identification) {
    const std::optional<FourBytes> found = headerBytesAt(input.image, markOffset);
    // Comparing an empty optional with standardMark gives false, so a short image needs no
    // separate test here.
    if (headerBytesPass(found == standardMark, found, markExceptions, input, identification)) {
        return std::nullopt;
    }
    return wrongMarkText();
}

// Expects the code left by checkSignature and checkMark and the row's own cells in effectiveEntry.
// When it returns a failure it has changed neither.
CheckFailure identifyVariant(const HeaderInput& input, Identification& identification) {
    // A 1 MB image is a custom Kickstart: its row is taken as stored and its checksum is not
    // judged here.
    if (input.isExtended) return std::nullopt;

    // The mark is read again because variantCode does not say which mark exception matched: both
    // kick1_2_33_180 ones leave 1.
    const std::optional<FourBytes> mark = headerBytesAt(input.image, markOffset);
    // Separates a row without cases, which passes unchanged, from a row whose cases all failed,
    // which is an error.
    bool rowHasRule = false;
    // The next case of the image's row from case k on, or none (a row index beyond a byte has
    // none).
    const auto nextCase = [&](std::size_t k) -> const std::uint8_t* {
        // memchr compares single bytes, so an index of 0x100 would be cut to 0 and find the cases
        // of row 0. The test on k ends the search after a hit in the last position.
        if (input.romIndex > 0xFF || k >= variantRows.size()) return nullptr;
        return static_cast<const std::uint8_t*>(std::memchr(
            variantRows.data() + k, static_cast<int>(input.romIndex), variantRows.size() - k));
    };
    // The distance of the hit from the start of variantRows is its case number; searching from one
    // past it moves on to the row's next case.
    for (const std::uint8_t* row = nextCase(0); row != nullptr;
         row = nextCase(static_cast<std::size_t>(row - variantRows.data()) + 1)) {
        rowHasRule = true;
        const VariantCase& variant = variantCases[row - variantRows.data()];
        // Take row kick1_3_34_5 and checksum 0x15267DB3. With the standard mark the code is 0, and
        // the first case gives 24 modules. With mark D6 8A 3D CA the exception has left 1, so that
        // case fails and the search goes on to the one with 23 modules.
        if (caseHolds(variant, input, identification.variantCode, mark)) {
            applyCase(variant, identification);
            return std::nullopt;
        }
    }
    // With no case to compare against, the stored checksum is not judged here and the entry keeps
    // the row's cells.
    if (!rowHasRule) return std::nullopt;

    // Reached when the row has cases but none held. Both texts end the analysis; the row decides
    // which one is given.
    if (std::find(std::begin(unknownVersionRows), std::end(unknownVersionRows), input.romIndex) !=
        std::end(unknownVersionRows)) {
        return unknownVersionText();
    }
    return badChecksumText(input.storedChecksum);
}

// Goes through the cases without testing their conditions, since there is no image. Rows without
// cases contribute nothing, and equal entries are not merged: two kick3_1_40_70 cases differ only
// in their checksum and yield the same entry twice.
std::vector<CatalogueEntry> variantEntries() {
    std::vector<CatalogueEntry> entries;
    for (const VariantCase& variant : variantCases) {
        // A fresh copy of the row for each case keeps the cells of one variant from leaking into
        // the next.
        Identification identification{.effectiveEntry = catalogueEntry(variant.romIndex)};
        applyCase(variant, identification);
        entries.push_back(identification.effectiveEntry);
    }
    return entries;
}

// The image must have at least 24 bytes: the key ends at byte 20 of a smaller image, and the
// checksum offset is the size minus 24, which would wrap around below that. Callers have to test
// the size first.
HeaderInput readHeaderInput(Bytes image) {
    // Exactly 1 MB counts as extended. The key is then read at 0x8000C instead of 12, and the
    // checksum at 0xFFFE8, in the footer of the upper ROM.
    const bool isExtended = image.size() == imageSize1M;
    return {.image = image,
            .isExtended = isExtended,
            .romIndex = lookupRomIndex(image.subspan(keyOffsetFor(image.size()), keyLength)),
            .storedChecksum = storedChecksumOf(image)};
}

CheckFailure checkHeader(const HeaderInput& input, Identification& identification) {
    // The whole result is replaced, so nothing from an earlier image remains. This also supplies
    // the code 0 that cases with whenVariantCode = 0 depend on.
    identification =
        Identification{.effectiveEntry = catalogueEntry(input.romIndex), .variantCode = 0};
    // The condition tests whether a failure text is present, not what it says. The first failure
    // ends the checks, so a wrong signature is reported even if the mark is wrong too.
    if (CheckFailure failure = checkSignature(input, identification)) return failure;
    if (CheckFailure failure = checkMark(input, identification)) return failure;
    // Must come last, because its cases test the code the two checks above may have set. Run
    // earlier, it would see 0 for the patched images and refuse them.
    return identifyVariant(input, identification);
}

}  // namespace vindle
