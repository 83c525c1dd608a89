// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "analysis/catalogue.h"

#include "base/image_file.h"

namespace vindle::fuzz {

// A short fuzz input describes a whole Kickstart-like image instead of spelling out its bytes, so
// that the fuzzer reaches images of 256 KB, 512 KB and 1 MB with well-formed resident modules and
// then damages them in places:
//
//   byte 0      image size (value % 3: 256 KB, 512 KB, 1 MB) and mapping base ((value / 3) % 6:
//               the builder's default for the size, 0xFC0000, 0xF00000, 0xF80000, 0xE00000,
//               0x200000; the upper half of a 1 MB image always lies at 0xF80000)
//   byte 1      catalogue row (value % rowChoices; unknownRomIndex writes a key that no row has)
//   byte 2      number of well-formed modules (value % 71)
//   byte 3      flags: bit 0 leaves the ROM checksum as the patches make it instead of correcting
//               it; bit 1 puts the second half of the modules into the upper half of a 1 MB image;
//               bit 2 fills the last 128 bytes with letters instead of zeros (bar the checksum
//               words), so that a text near the end can run into the end of the image
//   bytes 4-7   stored checksum, big-endian (it picks the variant of many rows)
//   then        patches of 8 bytes each, applied in order before the checksum is corrected:
//               byte 0 kind (bit 0 set: write a 32-bit word, else one byte; bit 1 set: the offset
//               counts back from the end of the image), bytes 1-3 the offset big-endian (taken
//               modulo the room left in the image), bytes 4-7 the word, or the byte in byte 4.
//               A trailing partial patch is ignored.
//
// Missing header bytes count as 0.
inline constexpr std::size_t headerLength = 8;
inline constexpr std::size_t patchLength = 8;
inline constexpr unsigned sizeChoices = 3;
inline constexpr unsigned baseChoices = 6;
inline constexpr unsigned rowChoices = catalogueRowCount + 1;
inline constexpr unsigned moduleChoices = 71;

inline constexpr std::uint8_t flagLeaveChecksum = 0x01;
inline constexpr std::uint8_t flagUpperHalfModules = 0x02;
inline constexpr std::uint8_t flagLetterTail = 0x04;
inline constexpr std::size_t letterTailLength = 128;

inline constexpr std::uint8_t patchWord = 0x01;
inline constexpr std::uint8_t patchFromEnd = 0x02;

struct ImageRecipe {
    unsigned sizeChoice = 1;  // 512 KB
    unsigned baseChoice = 0;  // the builder's default
    unsigned row = kick3_1_40_63;
    unsigned moduleCount = 0;
    std::uint8_t flags = 0;
    std::uint32_t storedChecksum = 0;
};

// The fuzz input header that describes recipe; patches may follow it.
std::array<std::uint8_t, headerLength> encodeRecipe(const ImageRecipe& recipe);

// Appends one patch to a fuzz input.
void appendBytePatch(std::vector<std::uint8_t>& input, std::uint32_t offset, std::uint8_t value);
void appendWordPatch(std::vector<std::uint8_t>& input, std::uint32_t offset, std::uint32_t value);
// A word patch whose offset counts back from the image's end: 0 writes the image's last 4 bytes.
void appendWordPatchFromEnd(std::vector<std::uint8_t>& input, std::uint32_t fromEnd,
                            std::uint32_t value);

// The image a fuzz input describes, made in image (whose block is reused when it has the room).
void imageFromInput(const std::uint8_t* data, std::size_t size, ImageBytes& image);
ImageBytes imageFromInput(const std::uint8_t* data, std::size_t size);

// The image offset of the k-th well-formed module that imageFromInput lays out for recipe.
std::uint32_t moduleOffset(const ImageRecipe& recipe, unsigned k);

}  // namespace vindle::fuzz
