// SPDX-License-Identifier: MIT
#include "modules/resident_modules.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "base/image_file.h"
#include "base/messages.h"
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
constexpr unsigned lastRow = 50;

// Where the first tag says the ROM is mapped: the high word of its start address. Most ROMs sit
// at 0xF80000 (512 KB) or 0xFC0000 (256 KB); extended ROMs at 0xF00000 or 0xE00000; pre-release
// and beta images were loaded into RAM at 0x200000. The first rule that fits decides.
struct BaseAddressRule {
    std::uint32_t imageSize;
    unsigned firstRow;
    unsigned finalRow;
    int variantCode;
    std::uint16_t highWord;
};

// clang-format off
constexpr BaseAddressRule baseAddressRules[] = {
    {imageSize256K,  0, 29,       anyVariant, 0x00FC},
    {imageSize256K, 30, lastRow,  anyVariant, 0x00F0},
    {imageSize1M,    0, lastRow,  anyVariant, 0x00E0},
    {imageSize512K, 33, 33,       anyVariant, 0x00E0},
    {imageSize512K,  8,  8,       anyVariant, 0x0020},
    {imageSize512K, 10, 10,       anyVariant, 0x0020},
    {imageSize512K, 14, 14,       anyVariant, 0x0020},
    {imageSize512K, 16, 16,       anyVariant, 0x0020},
    {imageSize512K, 15, 15,       1,          0x0020},
    {imageSize512K, 24, 24,       1,          0x0020},
    {imageSize512K, 26, 26,       1,          0x0020},
    {imageSize512K, 27, 27,       2,          0x0020},
    {imageSize512K, 48, 48,       1,          0x0020},
    {imageSize512K,  0, lastRow,  anyVariant, 0x00F8},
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
    { 0, 16, anyVariant}, { 0, 22, anyVariant},
    { 1, 14, anyVariant}, { 1, 21, anyVariant},
    { 2, 21, anyVariant},
    { 3, 22, 0},
    { 4, 22, 0},
    { 4, 21, 1},          { 4, 22, 1},
    { 5, 22, 0},          { 5, 23, 0},
    { 5, 21, 1},          { 5, 22, 1},
    { 6, 22, anyVariant},
    {33,  2, anyVariant}, {33,  3, anyVariant},
    {41, 41, 0},          {41, 35, 1},          {41, 40, 2},          {41, 42, 3},
    {42, 41, 0},          {42, 40, 1},          {42, 42, 2},
    {46, 41, 0},          {46, 40, 1},          {46, 42, 2},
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
    { 4, 18, 0x9B, 1, 54},
    { 4, 17, 0x9B, 1, 55},
    { 5, 17, 0x9B, 1, 55},
    {27,  7, 0x00, 1,  0},
    {37,  7, 0x00, 1,  0},
};
// clang-format on

bool variantMatches(int wanted, unsigned variantCode) {
    return wanted == anyVariant || static_cast<unsigned>(wanted) == variantCode;
}

std::optional<std::uint16_t> expectedHighWord(const ScanInput& input) {
    for (const BaseAddressRule& rule : baseAddressRules) {
        if (rule.imageSize == input.image.size() && rule.firstRow <= input.romIndex &&
            input.romIndex <= rule.finalRow &&
            variantMatches(rule.variantCode, input.variantCode)) {
            return rule.highWord;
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

std::string invalidModule(const char* what, std::size_t offset) {
    return formatText("%s%s%s%06X", "Invalid module ", what, suffixCorrupted,
                      static_cast<unsigned>(offset));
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

// The first position from at at which first is followed by second, both before end.
const std::uint8_t* findPair(const std::uint8_t* at, const std::uint8_t* end, std::uint8_t first,
                             std::uint8_t second) {
    for (at = skipBlocksWithoutPair(at, end, first, second); end - at >= 2; ++at) {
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
    const auto fail = [](std::string text) { return ScanOutcome::failure(std::move(text)); };
    const auto tooShort = [&] {
        return fail(formatText("\nToo short resident module tag%s", suffixNotKickstart));
    };

    // The first tag tells where the ROM is mapped.
    const std::optional<std::size_t> first = findBytes(image, matchWord);
    if (!first) return fail(formatText("\nResident modules not found%s", suffixNotKickstart));
    if (fileSize - *first < residentTagSize) return tooShort();
    const std::optional<std::uint16_t> highWord = expectedHighWord(input);
    if (!highWord || be16(image, *first + tagField::matchTag) != *highWord) {
        return fail(formatText("Invalid Kickstart base address%s%06X", suffixCorrupted,
                               static_cast<unsigned>(*first + tagField::matchTag)));
    }

    const auto sumAhead = [walk = input.sumWalk](std::size_t offset) {
        if (walk != nullptr) walk->reach(offset);
    };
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
        sumAhead(searchStart + residentTagSize - 1);
        const std::optional<std::size_t> found = nextMatchWord(image, searchStart);
        if (!found) break;
        const std::size_t o = *found;
        if (fileSize - o < residentTagSize) return tooShort();
        sumAhead(o + residentTagSize - 1);

        const std::size_t k = modules.size();
        if (!input.isExtended && k >= maxModules) {
            return fail(formatText("\nToo many resident modules (max 45)%s", suffixOnlyOriginal));
        }
        if (input.isExtended && k >= maxModulesExtended) {
            return fail("\nToo many resident modules (max 70).\nThis limit can be enlarged.");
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
            return fail(invalidModule("start address", o + tagField::matchTag));
        }
        skipPending = false;

        ResidentModule module;
        module.startOffset = static_cast<std::uint32_t>(o);
        module.address = map.addressOf(o);

        const std::uint32_t end = tag.endSkip;
        if (!inside(end) || map.offsetOf(end) < o + residentTagSize) {
            return fail(invalidModule("continue scan address", o + tagField::endSkip));
        }
        module.endOffset = static_cast<std::uint32_t>(map.offsetOf(end));
        searchStart = module.endOffset;

        module.type = tag.type;
        module.priority = tag.priority;

        const std::uint32_t name = tag.nameAddress;
        if (inside(name)) {
            sumAhead(map.offsetOf(name) + nameCapacity);
            if (!checkRomText(image, map.offsetOf(name), nameCapacity, input.isExtended,
                              module.name)) {
                return fail(invalidModule("name string", map.offsetOf(name)));
            }
        } else if (!(input.romIndex == 30 && k == 9 && name == 0 && !input.isExtended)) {
            // The CDTV extended 1.0 ROM has one module without a name.
            return fail(invalidModule("name address", o + tagField::name));
        }

        const std::uint32_t version = tag.idStringAddress;
        if (!inside(version)) return fail(invalidModule("version address", o + tagField::idString));
        const std::size_t versionOffset = map.offsetOf(version);
        sumAhead(versionOffset + idStringCapacity);
        if (!checkRomText(image, versionOffset, idStringCapacity, input.isExtended,
                          module.idString)) {
            const IdStringException* exception =
                findIdStringException(input, k, image[versionOffset]);
            if (exception == nullptr) return fail(invalidModule("version string", versionOffset));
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
        if (!inside(init) &&
            !((input.romIndex == 1 || input.romIndex == 2) && k == 20 && init == 0)) {
            return fail(invalidModule("init code address", o + tagField::init));
        }
        modules.push_back(module);
    }

    if (skipPending) {
        return fail("\nMissing valid resident module tag.\nMaybe image is corrupted.");
    }
    if (!input.isExtended && modules.size() != input.expectedModules) {
        return fail(formatText("\nWrong number of resident modules%s", suffixOnlyOriginal));
    }
    return ScanResult{std::move(modules), map.romOffset(), map.size()};
}

}  // namespace vindle
