// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "base/byte_order.h"
#include "base/image_file.h"

namespace vindle {

// Where a Kickstart keeps what the analysis reads: its header, its footer and its resident tags.
// Every other part of the system takes these places from here. Offsets count from the ROM's first
// byte; every multi-byte value is big-endian. The three image sizes (imageSize256K, imageSize512K,
// imageSize1M) and the size test belong to the read stage, base/image_file.h, which this header
// brings along.

using FourBytes = std::array<std::uint8_t, 4>;

// A 1 MB image is two ROMs: an extension ROM below and the main Kickstart in the upper half.
inline constexpr std::uint32_t upperHalfOffset = imageSize512K;
// A 512 KB ROM made of two 256 KB ones has a second header in its middle.
inline constexpr std::uint32_t secondHeaderOffset = imageSize256K;

// ---- Header ----

inline constexpr std::size_t signatureOffset = 0;  // 4 bytes: the 68000's initial stack pointer
inline constexpr std::size_t resetPcOffset = 4;    // 4 bytes: the target of the jump at byte 2
inline constexpr std::size_t markOffset = 8;       // 4 bytes
inline constexpr std::size_t keyOffset = 12;       // 8 bytes: the release's version key
inline constexpr std::size_t keyLength = 8;
// A 1 MB image is recognised by the key of its main Kickstart, in the upper half.
inline constexpr std::size_t extendedKeyOffset = upperHalfOffset + keyOffset;  // 0x8000C

// Where an image of this size keeps the key by which the catalogue knows it.
constexpr std::size_t keyOffsetFor(std::size_t imageSize) {
    return imageSize == imageSize1M ? extendedKeyOffset : keyOffset;
}

// How a signature may pass: on its own in an image of any size, on its own only in a 1 MB custom
// Kickstart, or only for the known patched images that carry it (the header exceptions).
enum class SignatureUse { AnySize, ExtendedOnly, ExceptionOnly };

struct KnownSignature {
    FourBytes bytes;
    SignatureUse use;
};

// A few patched and pre-release 512 KB images start with this signature.
inline constexpr FourBytes patchedSignature{0x11, 0x16, 0x4E, 0xF9};

// The first long words of the Kickstarts the system knows: 0x1111 or 0x1114, 0x1116 in a few
// patched images and 0x1109 in custom 1 MB ones, each followed by the opcode of the jump to the
// reset code (4E F9).
// clang-format off
inline constexpr std::array<KnownSignature, 4> kickstartSignatures{{
    {{0x11, 0x11, 0x4E, 0xF9}, SignatureUse::AnySize},
    {{0x11, 0x14, 0x4E, 0xF9}, SignatureUse::AnySize},
    {patchedSignature,         SignatureUse::ExceptionOnly},
    {{0x11, 0x09, 0x4E, 0xF9}, SignatureUse::ExtendedOnly},
}};
// clang-format on

// The way a known signature may pass, or nothing for bytes that are no Kickstart's signature.
constexpr const KnownSignature* findKnownSignature(const FourBytes& bytes) {
    for (const KnownSignature& known : kickstartSignatures) {
        if (known.bytes == bytes) return &known;
    }
    return nullptr;
}

inline constexpr FourBytes standardMark{0x00, 0x00, 0xFF, 0xFF};

constexpr FourBytes fourBytesAt(Bytes rom, std::size_t offset) {
    return {rom[offset], rom[offset + 1], rom[offset + 2], rom[offset + 3]};
}

constexpr std::uint32_t wordOf(const FourBytes& bytes) {
    return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) |
           (std::uint32_t{bytes[2]} << 8) | std::uint32_t{bytes[3]};
}

// ---- Footer: the last 24 bytes of every ROM ----

inline constexpr std::size_t footerLength = 24;
inline constexpr std::size_t storedChecksumFromEnd = 24;  // 4 bytes: the word that makes the sum
inline constexpr std::size_t romSizeFromEnd = 20;         // 4 bytes: the ROM's size
inline constexpr std::size_t autovectorsFromEnd = 16;     // 8 words: the interrupt autovectors
inline constexpr std::size_t autovectorCount = 8;
inline constexpr std::uint16_t firstAutovector = 0x0018;  // then 0x0019 up to 0x001F

// The stored checksum of a ROM of this size: 0x3FFE8, 0x7FFE8 or 0xFFFE8 in a whole image.
constexpr std::size_t storedChecksumOffset(std::size_t romSize) {
    return romSize - storedChecksumFromEnd;
}

// The ROM must hold at least the footer.
constexpr std::uint32_t storedChecksumOf(Bytes rom) {
    return be32(rom, storedChecksumOffset(rom.size()));
}

// ---- Where ROMs are mapped in the Amiga's address space ----

inline constexpr std::uint32_t base256K = 0xFC0000;           // a 256 KB system ROM
inline constexpr std::uint32_t base512K = 0xF80000;           // a 512 KB system ROM
inline constexpr std::uint32_t baseExtension256K = 0xF00000;  // the CDTV's and A570's extensions
inline constexpr std::uint32_t baseExtended = 0xE00000;       // the CD32's and 1 MB extensions
inline constexpr std::uint32_t baseInRam = 0x200000;          // pre-release images loaded to RAM

// ---- Resident tags (RomTag) ----

inline constexpr std::array<std::uint8_t, 2> matchWord{0x4A, 0xFC};
inline constexpr std::size_t residentTagSize = 26;

// A tag's fields, counted from the first byte of the match word.
namespace tagField {
inline constexpr std::size_t matchTag = 2;   // 4 bytes: the tag's own address (start address)
inline constexpr std::size_t endSkip = 6;    // 4 bytes: where the scan goes on (continue scan)
inline constexpr std::size_t flags = 10;     // 1 byte
inline constexpr std::size_t version = 11;   // 1 byte
inline constexpr std::size_t type = 12;      // 1 byte: exec's node type
inline constexpr std::size_t priority = 13;  // 1 byte, signed
inline constexpr std::size_t name = 14;      // 4 bytes: address of the NUL-terminated name
inline constexpr std::size_t idString = 18;  // 4 bytes: address of the ID (version) string
inline constexpr std::size_t init = 22;      // 4 bytes: address of the init code
}  // namespace tagField

struct ResidentTag {
    std::uint32_t matchTag = 0;
    std::uint32_t endSkip = 0;
    std::uint8_t flags = 0;
    std::uint8_t version = 0;
    std::uint8_t type = 0;
    std::int8_t priority = 0;
    std::uint32_t nameAddress = 0;
    std::uint32_t idStringAddress = 0;
    std::uint32_t initAddress = 0;
};

// The fields of the tag whose match word is at offset; the caller has made sure that all 26
// bytes lie inside the image. Small enough to be inlined into both scans' loops.
constexpr ResidentTag decodeResidentTag(Bytes image, std::size_t offset) {
    return {
        .matchTag = be32(image, offset + tagField::matchTag),
        .endSkip = be32(image, offset + tagField::endSkip),
        .flags = image[offset + tagField::flags],
        .version = image[offset + tagField::version],
        .type = image[offset + tagField::type],
        .priority = static_cast<std::int8_t>(image[offset + tagField::priority]),
        .nameAddress = be32(image, offset + tagField::name),
        .idStringAddress = be32(image, offset + tagField::idString),
        .initAddress = be32(image, offset + tagField::init),
    };
}

}  // namespace vindle
