// SPDX-License-Identifier: MIT
#include "modules/resident_modules.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <initializer_list>

#include "analysis/catalogue.h"
#include "base/failure_texts.h"
#include "base/image_file.h"
#include "base/vector_clones.h"
#include "modules/address_map.h"
#include "modules/rom_text.h"

namespace vindle {

namespace {

constexpr std::size_t nameCapacity = decltype(ResidentModule::name)::capacity;
constexpr std::size_t idStringCapacity = decltype(ResidentModule::idString)::capacity;
// The main Kickstart in the upper half of a 1 MB image is mapped where a 512 KB one is.
constexpr std::uint32_t upperHalfBase = base512K;
constexpr int anyVariant = -1;
// The texts of too many modules (tooManyModulesText, tooManyModulesExtendedText) name the limits.
static_assert(maxModules == 45 && maxModulesExtended == 70, "the limits the texts name");

// The rows a rule is for, written like the cells of a table; none means any row.
class RowList {
public:
    constexpr RowList() = default;
    constexpr RowList(std::initializer_list<CatalogueRow> rows) {
        // More rows than fit is not a constant expression, so such a table does not compile.
        if (rows.size() > rows_.size()) throw "too many rows for one rule";
        for (CatalogueRow row : rows)
            rows_[count_++] = row;
    }

    constexpr bool holds(unsigned romIndex) const {
        return count_ == 0 ||
               std::find(rows_.begin(), rows_.begin() + count_, romIndex) != rows_.begin() + count_;
    }

private:
    std::array<unsigned, 24> rows_{};
    std::size_t count_ = 0;
};

// Where the first tag says the ROM is mapped: the high word of its start address. Most ROMs sit
// at 0xF80000 (512 KB) or 0xFC0000 (256 KB); extended ROMs at 0xF00000 or 0xE00000; pre-release
// and beta images were loaded into RAM at 0x200000. The first rule that fits decides.
struct BaseAddressRule {
    std::uint32_t imageSize;
    RowList rows;
    int variantCode;
    std::uint32_t base;
};

// The 256 KB images of the extended ROMs (the CDTV's and the A570's) and of every release the
// catalogue lists after the first of them are mapped at 0xF00000; a row added to the catalogue is
// a system ROM at 0xFC0000 unless it is added here.
// clang-format off
constexpr BaseAddressRule baseAddressRules[] = {
    {imageSize256K, {cdtvExtended1_0_34_1001, cdtvExtended2_7_37_201, cdtvExtended2_30_37_201,
                     cd32Extended3_1_40_60, kick3_2beta_43_1, kick3_x_45_57, kick3_x_45_61,
                     kick3_1_40_72, kick3_x_45_62, kick3_x_45_64, kick3_x_44_72, kick3_1_4_46_143,
                     kick3_2_47_96, cdtvExtended2_35_37_201, cdtvExtended3_2_37_202, kick3_x_45_66,
                     kick3_2_47_102, kick3_1_40_69, kick3_1beta_40_3, kick3_1beta_40_9},
                                                           anyVariant, baseExtension256K},
    {imageSize256K, {},                                    anyVariant, base256K},
    {imageSize1M,   {},                                    anyVariant, baseExtended},
    {imageSize512K, {cd32Extended3_1_40_60},               anyVariant, baseExtended},
    {imageSize512K, {kick1_4alpha18_36_20, kick2_0beta_36_67, kick2_0x_37_92, kick2_0x_37_210},
                                                           anyVariant, baseInRam},
    {imageSize512K, {kick2_04_37_175},                     1,          baseInRam},
    {imageSize512K, {kick3_1_40_62},                       1,          baseInRam},
    {imageSize512K, {kick3_1_40_68},                       1,          baseInRam},
    {imageSize512K, {kick3_1_40_70},                       2,          baseInRam},
    {imageSize512K, {kick3_1beta_40_3},                    1,          baseInRam},
    {imageSize512K, {},                                    anyVariant, base512K},
};
// clang-format on

// Matches of 0x4AFC that are not tags but are known to lie between the modules of particular
// releases (inside code or data that no continue scan address skips). k is the number of modules
// accepted before the match. Only in 256 KB and 512 KB images.
struct FalseTag {
    unsigned row;
    std::size_t k;
    int variantCode;
};

// clang-format off
constexpr FalseTag falseTags[] = {
    {kick0_7,               16, anyVariant},
    {kick0_7,               22, anyVariant},
    {kick1_0,               14, anyVariant},
    {kick1_0,               21, anyVariant},
    {kick1_1_31_34,         21, anyVariant},
    {kick1_2_33_166,        22, 0},
    {kick1_2_33_180,        22, 0},
    {kick1_2_33_180,        21, 1},
    {kick1_2_33_180,        22, 1},
    {kick1_3_34_5,          22, 0},
    {kick1_3_34_5,          23, 0},
    {kick1_3_34_5,          21, 1},
    {kick1_3_34_5,          22, 1},
    {kick1_4alpha15_36_15,  22, anyVariant},
    {cd32Extended3_1_40_60,  2, anyVariant},
    {cd32Extended3_1_40_60,  3, anyVariant},
    {kick3_1_4_46_143,      41, 0},
    {kick3_1_4_46_143,      35, 1},
    {kick3_1_4_46_143,      40, 2},
    {kick3_1_4_46_143,      42, 3},
    {kick3_2_47_96,         41, 0},
    {kick3_2_47_96,         40, 1},
    {kick3_2_47_96,         42, 2},
    {kick3_2_47_102,        41, 0},
    {kick3_2_47_102,        40, 1},
    {kick3_2_47_102,        42, 2},
};
// clang-format on

// Known modules whose ID string fails the text check. The patched 1.2/1.3 ROMs carry a CSI
// (0x9B) escape sequence, kept byte for byte up to rawLength bytes; two 3.1 variants have an
// empty one. rawLength 0 stores the empty text.
struct IdStringException {
    unsigned row;
    std::size_t k;
    std::uint8_t firstByte;
    unsigned variantCode;
    std::size_t rawLength;
};

// clang-format off
constexpr IdStringException idStringExceptions[] = {
    {kick1_2_33_180, 18, 0x9B, 1, 54},
    {kick1_2_33_180, 17, 0x9B, 1, 55},
    {kick1_3_34_5,   17, 0x9B, 1, 55},
    {kick3_1_40_70,   7, 0x00, 1,  0},
    {kick3_1_40_72,   7, 0x00, 1,  0},
};
// clang-format on

bool variantMatches(int wanted, unsigned variantCode) {
    return wanted == anyVariant || static_cast<unsigned>(wanted) == variantCode;
}

std::optional<std::uint16_t> expectedHighWord(const ScanInput& input) {
    for (const BaseAddressRule& rule : baseAddressRules) {
        if (rule.imageSize == input.image.size() && rule.rows.holds(input.romIndex) &&
            variantMatches(rule.variantCode, input.variantCode)) {
            return static_cast<std::uint16_t>(rule.base >> 16);
        }
    }
    return std::nullopt;
}

bool isFalseTag(const ScanInput& input, std::size_t k) {
    if (input.isExtended) return false;
    return std::any_of(std::begin(falseTags), std::end(falseTags), [&](const FalseTag& entry) {
        return entry.row == input.romIndex && entry.k == k &&
               variantMatches(entry.variantCode, input.variantCode);
    });
}

const IdStringException* findIdStringException(const ScanInput& input, std::size_t k,
                                               std::uint8_t firstByte) {
    for (const IdStringException& entry : idStringExceptions) {
        if (entry.row == input.romIndex && entry.k == k && entry.firstByte == firstByte &&
            entry.variantCode == input.variantCode) {
            return &entry;
        }
    }
    return nullptr;
}

// The pair search compares whole blocks at a time, with no branch per byte: ROM code holds the
// first byte of the match word (a TST opcode) in about one byte of a hundred, so stopping at each
// of them costs more than the compares of a whole block.
constexpr std::size_t pairBlock = 128;

// The first block from at that holds first followed by second (a block is compared with one byte
// more after it), or where fewer than a block and that byte are left before end.
VINDLE_VECTOR_CLONES const std::uint8_t* skipBlocksWithoutPair(const std::uint8_t* at,
                                                               const std::uint8_t* end,
                                                               std::uint8_t first,
                                                               std::uint8_t second) {
    for (; static_cast<std::size_t>(end - at) > pairBlock; at += pairBlock) {
#if VINDLE_WORD_VECTORS
        typedef std::uint8_t ByteVector __attribute__((vector_size(32)));
        typedef std::int8_t MaskVector __attribute__((vector_size(32)));
        MaskVector hits = {};
        for (std::size_t chunk = 0; chunk < pairBlock; chunk += sizeof(ByteVector)) {
            ByteVector here;
            ByteVector next;
            std::memcpy(&here, at + chunk, sizeof here);
            std::memcpy(&next, at + chunk + 1, sizeof next);
            hits |= (here == first) & (next == second);
        }
        std::uint64_t words[sizeof hits / sizeof(std::uint64_t)];
        std::memcpy(words, &hits, sizeof hits);
        if ((words[0] | words[1] | words[2] | words[3]) != 0) break;
#else
        bool hit = false;
        for (std::size_t i = 0; i < pairBlock; ++i)
            hit |= at[i] == first && at[i + 1] == second;
        if (hit) break;
#endif
    }
    return at;
}

// The first position from at at which first is followed by second, both before end: whole
// blocks are passed over as above, then the block that holds the pair, or the last bytes, are
// looked at 32 positions at a time, each chunk's first match taken from its mask; fewer than 33
// bytes are left to the byte loop.
VINDLE_VECTOR_CLONES const std::uint8_t* findPair(const std::uint8_t* at, const std::uint8_t* end,
                                                  std::uint8_t first, std::uint8_t second) {
    at = skipBlocksWithoutPair(at, end, first, second);
#if VINDLE_WORD_VECTORS
    typedef std::uint8_t ByteVector __attribute__((vector_size(32)));
    typedef std::int8_t MaskVector __attribute__((vector_size(32)));
    for (; end - at > static_cast<std::ptrdiff_t>(sizeof(ByteVector)); at += sizeof(ByteVector)) {
        ByteVector here;
        ByteVector next;
        std::memcpy(&here, at, sizeof here);
        std::memcpy(&next, at + 1, sizeof next);
        const MaskVector hits = (here == first) & (next == second);
        std::uint64_t words[sizeof hits / sizeof(std::uint64_t)];
        std::memcpy(words, &hits, sizeof hits);
        for (std::size_t word = 0; word < std::size(words); ++word) {
            if (words[word] != 0) {
                return at + 8 * word + static_cast<std::size_t>(std::countr_zero(words[word])) / 8;
            }
        }
    }
#endif
    for (; end - at >= 2; ++at) {
        if (at[0] == first && at[1] == second) return at;
    }
    return nullptr;
}

// The first match word at or after from. A module's continue scan address is most often the next
// module's tag, so that place is looked at before any search.
std::optional<std::size_t> nextMatchWord(Bytes image, std::size_t from) {
    if (image.size() - from >= 2 && image[from] == matchWord[0] && image[from + 1] == matchWord[1])
        return from;
    const std::optional<std::size_t> found = findBytes(image.subspan(from), matchWord);
    if (!found) return std::nullopt;
    return from + *found;
}

}  // namespace

std::optional<std::size_t> findBytes(Bytes window, Bytes pattern) {
    if (pattern.empty() || window.size() < pattern.size()) return std::nullopt;
    const std::uint8_t* const begin = window.data();
    if (pattern.size() == 1) {
        const void* found = std::memchr(begin, pattern[0], window.size());
        if (found == nullptr) return std::nullopt;
        return static_cast<std::size_t>(static_cast<const std::uint8_t*>(found) - begin);
    }
    // Candidates start no later than this, so that the whole pattern lies inside the window.
    const std::uint8_t* const pairEnd = begin + (window.size() - pattern.size()) + 2;
    for (const std::uint8_t* at = begin;; ++at) {
        at = findPair(at, pairEnd, pattern[0], pattern[1]);
        if (at == nullptr) return std::nullopt;
        if (std::memcmp(at + 2, pattern.data() + 2, pattern.size() - 2) == 0) {
            return static_cast<std::size_t>(at - begin);
        }
    }
}

ScanOutcome scanResidentModules(const ScanInput& input) {
    const Bytes image = input.image;
    const std::size_t fileSize = image.size();
    // Every failure of the scan begins on the box's second line but those that name an offset.
    const auto fail = [](std::string text, TextStart start = TextStart::SecondLine) {
        return ScanOutcome::failure(std::move(text), FailureKind::RefusedByCheck, start);
    };
    const auto failAt = [&](std::string text) {
        return fail(std::move(text), TextStart::FirstLine);
    };
    const auto tooShort = [&] { return fail(tooShortTagText()); };

    // The first tag tells where the ROM is mapped.
    const std::optional<std::size_t> first = findBytes(image, matchWord);
    if (!first) return fail(modulesNotFoundText());
    if (fileSize - *first < residentTagSize) return tooShort();
    const std::optional<std::uint16_t> highWord = expectedHighWord(input);
    if (!highWord || be16(image, *first + tagField::matchTag) != *highWord) {
        return failAt(invalidBaseAddressText(*first + tagField::matchTag));
    }

    // The image answers to mappedBase + 1 up to the window's last byte: the ROM's first bytes
    // hold no module.
    AddressMap map(0, static_cast<std::uint32_t>(fileSize), std::uint32_t{*highWord} << 16);
    const auto inside = [&map](std::uint32_t address) {
        return map.containsPastFirstByte(address);
    };
    ModuleTable modules;
    modules.reserve(input.isExtended ? maxModulesExtended : maxModules);
    std::size_t searchStart = 0;
    bool skipPending = false;

    for (;;) {
        const std::optional<std::size_t> found = nextMatchWord(image, searchStart);
        if (!found) break;
        const std::size_t o = *found;
        if (fileSize - o < residentTagSize) return tooShort();

        const std::size_t k = modules.size();
        if (!input.isExtended && k >= maxModules) {
            return fail(tooManyModulesText());
        }
        if (input.isExtended && k >= maxModulesExtended) {
            return fail(tooManyModulesExtendedText());
        }
        // A 1 MB custom ROM keeps its main Kickstart in the upper half, mapped at 0xF80000; from
        // the first tag there on, only that half counts.
        if (o - map.romOffset() >= upperHalfOffset) {
            map = AddressMap(upperHalfOffset, upperHalfOffset, upperHalfBase);
        }

        const ResidentTag tag = decodeResidentTag(image, o);
        const std::uint32_t start = tag.matchTag;
        if (!inside(start) || map.offsetOf(start) != o) {
            if (isFalseTag(input, k)) {
                skipPending = true;
                searchStart = o + 1;
                continue;
            }
            return failAt(invalidModuleText(ModuleField::StartAddress, o + tagField::matchTag));
        }
        skipPending = false;

        // Filled in its place in the table, which is reserved for as many as are accepted (a
        // copy of one, 128 bytes, was made with a string move that cost more than the tag's
        // checks); an image refused below leaves the table unused.
        ResidentModule& module = modules.emplace_back();
        module.startOffset = static_cast<std::uint32_t>(o);
        module.address = map.addressOf(o);

        const std::uint32_t end = tag.endSkip;
        if (!inside(end) || map.offsetOf(end) < o + residentTagSize) {
            return failAt(
                invalidModuleText(ModuleField::ContinueScanAddress, o + tagField::endSkip));
        }
        module.endOffset = static_cast<std::uint32_t>(map.offsetOf(end));
        searchStart = module.endOffset;

        module.type = tag.type;
        module.priority = tag.priority;

        const std::uint32_t name = tag.nameAddress;
        if (inside(name)) {
            if (!checkRomText(image, map.offsetOf(name), nameCapacity, input.isExtended,
                              module.name)) {
                return failAt(invalidModuleText(ModuleField::NameString, map.offsetOf(name)));
            }
        } else if (!(input.romIndex == cdtvExtended1_0_34_1001 && k == 9 && name == 0 &&
                     !input.isExtended)) {
            // The CDTV extended 1.0 ROM has one module without a name.
            return failAt(invalidModuleText(ModuleField::NameAddress, o + tagField::name));
        }

        const std::uint32_t version = tag.idStringAddress;
        if (!inside(version))
            return failAt(invalidModuleText(ModuleField::VersionAddress, o + tagField::idString));
        const std::size_t versionOffset = map.offsetOf(version);
        if (!checkRomText(image, versionOffset, idStringCapacity, input.isExtended,
                          module.idString)) {
            const IdStringException* exception =
                findIdStringException(input, k, image[versionOffset]);
            if (exception == nullptr) {
                return failAt(invalidModuleText(ModuleField::VersionString, versionOffset));
            }
            // Raw copy up to the text's NUL, its limit or the image's end, whichever comes first.
            const Bytes raw = image.subspan(
                versionOffset, std::min(exception->rawLength, fileSize - versionOffset));
            const auto* nul =
                static_cast<const std::uint8_t*>(std::memchr(raw.data(), 0, raw.size()));
            const std::size_t length =
                nul ? static_cast<std::size_t>(nul - raw.data()) : raw.size();
            module.idString.assign(reinterpret_cast<const char*>(raw.data()), length);
        }

        const std::uint32_t init = tag.initAddress;
        // Kickstart 1.0 and 1.1 have one module without init code.
        if (!inside(init) && !((input.romIndex == kick1_0 || input.romIndex == kick1_1_31_34) &&
                               k == 20 && init == 0)) {
            return failAt(invalidModuleText(ModuleField::InitCodeAddress, o + tagField::init));
        }
    }

    if (skipPending) {
        return fail(missingTagText());
    }
    if (!input.isExtended && modules.size() != input.expectedModules) {
        return fail(wrongModuleCountText());
    }
    return ScanResult{std::move(modules), map.romOffset(), map.size()};
}

}  // namespace vindle
