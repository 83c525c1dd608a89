// SPDX-License-Identifier: MIT
#include "fuzz/fuzz_image.h"

#include <cstdio>
#include <cstring>

#include "analysis/rom_checksum.h"
#include "modules/resident_modules.h"

#include "analysis/kickstart_layout.h"
#include "tests/support/catalogue_keys.h"
#include "tests/support/image_builder.h"

namespace vindle::fuzz {

namespace {

// Turns fuzzer bytes into a ROM image that is plausible enough to reach the deeper checks. The
// leading bytes become a recipe, which picks a prebuilt template; the template is copied, trimmed
// to the modules asked for and given its key and checksum, then patched from the remaining bytes.
// encodeRecipe and the append functions write the layout that decodeRecipe and the patch loop
// read, so both sides must change together. The compensation word comes last, since any later
// write inside the summed window would spoil the sum.
constexpr std::size_t imageSizes[sizeChoices] = {0x40000, 0x80000, 0x100000};
// 0 stands for the builder's own choice for the size.
constexpr std::uint32_t bases[baseChoices] = {0, 0xFC0000, 0xF00000, 0xF80000, 0xE00000, 0x200000};
constexpr std::uint32_t firstModule = 0x100;
constexpr std::uint32_t moduleLength = 0x100;
constexpr std::uint32_t upperHalf = 0x80000;

// Bytes past the end read as 0, so a short or even empty input still decodes to a full recipe.
std::uint8_t byteAt(const std::uint8_t* data, std::size_t size, std::size_t index) {
    return index < size ? data[index] : 0;
}

std::uint32_t be32At(const std::uint8_t* data, std::size_t size, std::size_t index) {
    return (std::uint32_t{byteAt(data, size, index)} << 24) |
           (std::uint32_t{byteAt(data, size, index + 1)} << 16) |
           (std::uint32_t{byteAt(data, size, index + 2)} << 8) | byteAt(data, size, index + 3);
}

ImageRecipe decodeRecipe(const std::uint8_t* data, std::size_t size) {
    const std::uint8_t layout = byteAt(data, size, 0);
    ImageRecipe recipe;
    // The layout byte packs two choices. With the three sizes above, 7 gives size choice 7 % 3 = 1
    // (512 KB) and base choice 7 / 3 = 2 (0xF00000). The remainders keep each index inside its
    // table for any byte.
    recipe.sizeChoice = layout % sizeChoices;
    recipe.baseChoice = (layout / sizeChoices) % baseChoices;
    recipe.row = byteAt(data, size, 1) % rowChoices;
    recipe.moduleCount = byteAt(data, size, 2) % moduleChoices;
    recipe.flags = byteAt(data, size, 3);
    recipe.storedChecksum = be32At(data, size, 4);
    return recipe;
}

bool splitsModules(const ImageRecipe& recipe) {
    return imageSizes[recipe.sizeChoice] == 0x100000 && (recipe.flags & flagUpperHalfModules);
}

std::uint32_t lowerModuleCount(const ImageRecipe& recipe) {
    // An odd count leaves the extra module in the upper half: 5 splits into 2 and 3, and 1 into 0
    // and 1.
    return splitsModules(recipe) ? recipe.moduleCount / 2 : recipe.moduleCount;
}

void appendBe32(std::vector<std::uint8_t>& input, std::uint32_t value) {
    // shift must be signed, because the loop ends when it drops to -8.
    for (int shift = 24; shift >= 0; shift -= 8)
        input.push_back(static_cast<std::uint8_t>(value >> shift));
}

// A record is eight bytes: the kind, three offset bytes and four value bytes, high byte first.
// Offset bits above the low 24 are lost.
void appendPatch(std::vector<std::uint8_t>& input, std::uint8_t kind, std::uint32_t offset,
                 std::uint32_t value) {
    input.push_back(kind);
    input.push_back(static_cast<std::uint8_t>(offset >> 16));
    input.push_back(static_cast<std::uint8_t>(offset >> 8));
    input.push_back(static_cast<std::uint8_t>(offset));
    appendBe32(input, value);
}

}  // namespace

// decodeRecipe gives the same recipe back as long as each choice is within its range; larger
// values are folded by its remainders.
std::array<std::uint8_t, headerLength> encodeRecipe(const ImageRecipe& recipe) {
    return {static_cast<std::uint8_t>(recipe.sizeChoice + sizeChoices * recipe.baseChoice),
            static_cast<std::uint8_t>(recipe.row),
            static_cast<std::uint8_t>(recipe.moduleCount),
            recipe.flags,
            static_cast<std::uint8_t>(recipe.storedChecksum >> 24),
            static_cast<std::uint8_t>(recipe.storedChecksum >> 16),
            static_cast<std::uint8_t>(recipe.storedChecksum >> 8),
            static_cast<std::uint8_t>(recipe.storedChecksum)};
}

void appendBytePatch(std::vector<std::uint8_t>& input, std::uint32_t offset, std::uint8_t value) {
    // The patch loop takes a byte patch from the first of the four value bytes, so the value goes
    // into the top one.
    appendPatch(input, 0, offset, std::uint32_t{value} << 24);
}

void appendWordPatch(std::vector<std::uint8_t>& input, std::uint32_t offset, std::uint32_t value) {
    appendPatch(input, patchWord, offset, value);
}

void appendWordPatchFromEnd(std::vector<std::uint8_t>& input, std::uint32_t fromEnd,
                            std::uint32_t value) {
    // fromEnd counts back from the last place where a word fits: 0 means the image's last four
    // bytes.
    appendPatch(input, patchWord | patchFromEnd, fromEnd, value);
}

// For five modules split between the halves, k = 1 gives 0x200 and k = 2 starts the upper half at
// 0x80100.
std::uint32_t moduleOffset(const ImageRecipe& recipe, unsigned k) {
    const unsigned lower = lowerModuleCount(recipe);
    if (k < lower) return firstModule + k * moduleLength;
    return upperHalf + firstModule + (k - lower) * moduleLength;
}

namespace {

// The images of every size and mapping with the most modules a recipe can ask for, in both halves
// of a 1 MB image, before their key, stored checksum and patches. A recipe's image is one of them
// with the modules it does not ask for cleared: a module's bytes depend only on its place and the
// mapping, so building each of them once, at the start, costs the fuzzer nothing per input.
std::vector<std::uint8_t> buildTemplate(unsigned sizeChoice, unsigned baseChoice) {
    const std::size_t imageSize = imageSizes[sizeChoice];
    testing::ImageBuilder builder(imageSize);
    if (bases[baseChoice] != 0) builder.base(bases[baseChoice]);
    builder.key({0, 0, 0, 0, 0, 0, 0, 0});
    const std::size_t halves = imageSize == 0x100000 ? 2 : 1;
    for (std::size_t half = 0; half < halves; ++half) {
        // moduleChoices counts "no modules" as a choice, so the most a recipe can ask for is one
        // less.
        for (unsigned k = 0; k + 1 < moduleChoices; ++k) {
            char name[32];
            char idString[48];
            std::snprintf(name, sizeof name, "module%02u.library", k + 1);
            std::snprintf(idString, sizeof idString, "module%02u 40.1 (1.5.93)", k + 1);
            builder.at(half * upperHalf + firstModule + k * moduleLength)
                .module({.name = name, .idString = idString, .length = moduleLength});
        }
    }
    return builder.checksum(testing::ChecksumFix::Leave).build();
}

const std::vector<std::uint8_t>& templateImage(const ImageRecipe& recipe) {
    // The first call builds every combination of size and mapping; later calls just index the
    // table. The returned reference stays valid because the table is static and const.
    static const auto templates = [] {
        std::array<std::array<std::vector<std::uint8_t>, baseChoices>, sizeChoices> made;
        for (unsigned size = 0; size < sizeChoices; ++size)
            for (unsigned base = 0; base < baseChoices; ++base)
                made[size][base] = buildTemplate(size, base);
        return made;
    }();
    return templates[recipe.sizeChoice][recipe.baseChoice];
}

// The upper half's modules are numbered on from the lower half's: the two digits of the k-th
// one's name and ID string ("module04.library", "module04 40.1 (1.5.93)") are set to first + k.
constexpr std::size_t nameDigits = residentTagSize + 6;
// The ID string follows the name's terminating zero, which sizeof counts; 6 more bytes skip
// "module". A change to either text in buildTemplate must be matched here.
constexpr std::size_t idStringDigits = residentTagSize + sizeof "module01.library" + 6;

// With five modules split 2 and 3, first is 3 and the upper ones become 03, 04 and 05. Numbers
// must stay below 100, as there is room for two digits.
void numberUpperModules(ImageBytes& image, std::uint32_t count, std::uint32_t first) {
    for (std::uint32_t k = 0; k < count; ++k) {
        const std::size_t tag = upperHalf + firstModule + k * moduleLength;
        const auto tens = static_cast<std::uint8_t>('0' + (first + k) / 10);
        const auto units = static_cast<std::uint8_t>('0' + (first + k) % 10);
        for (const std::size_t digits : {nameDigits, idStringDigits}) {
            image[tag + digits] = tens;
            image[tag + digits + 1] = units;
        }
    }
}

// count may be at most moduleChoices - 1, where the length is zero; a larger one would make it
// wrap. The remainder in decodeRecipe keeps to that.
void clearModulesFrom(ImageBytes& image, std::size_t half, std::uint32_t count) {
    const std::size_t from = half * upperHalf + firstModule + count * moduleLength;
    const std::size_t to = half * upperHalf + firstModule + (moduleChoices - 1) * moduleLength;
    std::memset(image.data() + from, 0, to - from);
}

void putBe32(ImageBytes& image, std::size_t offset, std::uint32_t value) {
    for (std::size_t i = 0; i < 4; ++i) {
        image[offset + i] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
    }
}

}  // namespace

void imageFromInput(const std::uint8_t* data, std::size_t size, ImageBytes& image) {
    const ImageRecipe recipe = decodeRecipe(data, size);
    const std::vector<std::uint8_t>& made = templateImage(recipe);
    // The copy replaces whatever the previous input left and can reuse the block's capacity, while
    // the shared template stays untouched.
    image.assign(made.begin(), made.end());
    const std::size_t imageSize = image.size();
    const std::uint32_t lower = lowerModuleCount(recipe);
    clearModulesFrom(image, 0, lower);
    if (imageSize == 0x100000) {
        // Without a split the difference is zero, so the upper half loses every module of the
        // template.
        clearModulesFrom(image, 1, recipe.moduleCount - lower);
        numberUpperModules(image, recipe.moduleCount - lower, lower + 1);
    }
    // The scan moves to the upper half, and the checksum with it.
    const bool checksumsUpperHalf = recipe.moduleCount > lower;
    // A row beyond the catalogue leaves the template's key in place. In a 1 MB image the key goes
    // into the upper half even when the modules are not split.
    if (recipe.row < testing::catalogueKeys.size()) {
        const std::size_t keyOffset = imageSize == 0x100000 ? upperHalf + 12 : 12;
        const auto& key = testing::catalogueKeys[recipe.row];
        std::memcpy(image.data() + keyOffset, key.data(), key.size());
    }
    if (recipe.flags & flagLetterTail) {
        for (std::size_t i = 0; i < letterTailLength; ++i) {
            image[imageSize - letterTailLength + i] = static_cast<std::uint8_t>('a' + i % 26);
        }
    }
    // Written after the letters, so that the stored checksum wins where the two overlap.
    putBe32(image, storedChecksumOffset(imageSize), recipe.storedChecksum);

    // Patches apply in input order, so a later one overwrites an earlier one at the same place. An
    // incomplete record at the end is ignored.
    for (std::size_t at = headerLength; at + patchLength <= size; at += patchLength) {
        const bool word = data[at] & patchWord;
        const std::size_t width = word ? 4 : 1;
        const std::uint32_t offset =
            (std::uint32_t{data[at + 1]} << 16) | (std::uint32_t{data[at + 2]} << 8) | data[at + 3];
        // room is the number of places where the patch fits whole. For a word in a 256 KB image it
        // is 0x3FFFD, so the last place is 0x3FFFC and the four bytes end with the image.
        const std::size_t room = imageSize - width + 1;
        // The 24-bit offset can exceed the image, so the remainder wraps it into range. Counted
        // from the end, offset 0 gives room - 1, the last place.
        const std::size_t place =
            (data[at] & patchFromEnd) ? room - 1 - offset % room : offset % room;
        if (word) {
            putBe32(image, place, be32At(data, size, at + 4));
        } else {
            image[place] = data[at + 4];
        }
    }

    // As the builder does: a compensation word just before the stored checksum makes the ROM sum
    // of the window the analysis will check come out right.
    if (!(recipe.flags & flagLeaveChecksum)) {
        const std::size_t compensation = imageSize - 28;
        // A recipe with the upper-half flag but no modules has nothing above the lower half's
        // count, so the whole image is summed.
        const std::size_t from = checksumsUpperHalf ? upperHalf : 0;
        // The old word must not count towards the sum it is to complete, so it is cleared first;
        // this also discards a patch made there. If the rest then sums to 0x12345678, the word
        // becomes 0xEDCBA987 and the total 0xFFFFFFFF.
        putBe32(image, compensation, 0);
        putBe32(image, compensation, ~romChecksum(Bytes(image).subspan(from, imageSize - from)));
    }
}

// Allocates a new image for each call, unlike the overload above, which fills the caller's block.
ImageBytes imageFromInput(const std::uint8_t* data, std::size_t size) {
    ImageBytes image;
    imageFromInput(data, size, image);
    return image;
}

}  // namespace vindle::fuzz
