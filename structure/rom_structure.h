// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/kickstart_layout.h"
#include "base/byte_order.h"

namespace vindle {

// What any plain image holds, found the way the ROM's own operating system finds it at boot and
// independent of the catalogue: its header, its resident modules and what is wrong with them.
// Nothing is refused; every problem is a finding with its image offset.

// One resident tag (RomTag) that the boot scan takes, with the fields as they stand in the image.
struct StructureModule {
    std::uint32_t offset = 0;   // image offset of the match word 0x4AFC
    std::uint32_t address = 0;  // the tag's own match-tag pointer: its Amiga address
    std::uint32_t endSkip = 0;  // where the scan goes on
    std::uint8_t flags = 0;
    std::uint8_t version = 0;
    std::uint8_t type = 0;  // exec's node type
    std::int8_t priority = 0;
    std::uint32_t nameAddress = 0;
    std::uint32_t idStringAddress = 0;
    std::uint32_t initAddress = 0;
    // Whether each pointer lies inside the ROM the tag belongs to. The end-skip address may also
    // point just past the ROM's last byte; an init address of 0 (no init code) counts as outside
    // but is no finding.
    bool endSkipInside = false;
    bool nameInside = false;
    bool idStringInside = false;
    bool initInside = false;
    // The texts' bytes as they stand (line breaks and any other byte kept), up to their NUL, the
    // ROM's end or maxTextLength bytes; empty when the pointer is outside.
    std::string name;
    std::string idString;
};

inline constexpr std::size_t maxTextLength = 256;

// One header check as people read it: where, what is there, what a Kickstart has there.
struct HeaderCheck {
    std::string_view name;
    std::uint32_t offset = 0;  // image offset
    std::string value;         // the bytes found, in hexadecimal
    std::string expected;
    bool passed = false;
};

// The header and footer of one ROM: the whole of a 256 KB or 512 KB image, or either half of a
// 1 MB image (an extension ROM below, the main Kickstart above).
struct RomHeader {
    std::uint32_t offset = 0;  // image offset of the ROM's first byte
    std::uint32_t size = 0;
    std::uint32_t signature = 0;  // bytes 0-3; the 68000 takes them as its initial stack pointer
    bool signatureKnown = false;
    std::uint32_t resetPc = 0;  // bytes 4-7, the target of the jump at byte 2
    std::uint32_t mark = 0;     // bytes 8-11
    bool markStandard = false;
    // Where the ROM is mapped: the base that the most match-tag pointers agree on. None without a
    // match word at an even offset.
    std::optional<std::uint32_t> baseAddress;
    std::size_t baseVotes = 0;       // match words whose pointer gives that base
    std::size_t baseCandidates = 0;  // match words at even offsets that carry a pointer
    // Inside this ROM under baseAddress. An extension ROM jumps into the main ROM, so outside is
    // no finding.
    bool resetPcInside = false;
    std::array<std::uint8_t, keyLength> key{};  // bytes 12-19
    std::uint16_t version = 0;                  // bytes 12-13
    std::uint16_t revision = 0;                 // bytes 14-15
    std::optional<unsigned> catalogueRow;
    std::string_view releaseLabel;     // the row's version label, which may be empty
    std::uint32_t storedChecksum = 0;  // in the footer, 24 bytes before the end
    std::uint32_t romSum = 0;          // the ROM sum of the whole ROM
    bool checksumCorrect = false;      // romSum is 0xFFFFFFFF
    std::uint32_t romSizeWord = 0;     // at size - 20
    bool romSizeMatches = false;
    std::array<std::uint16_t, autovectorCount>
        footer{};                 // the last 16 bytes: the interrupt autovectors
    bool footerStandard = false;  // 0x0018 to 0x001F
    // 512 KB ROMs only: whether a header (a known signature) sits at 256 KB as well.
    std::optional<bool> secondHeader;
};

// A ROM and the modules the boot scan takes from it, in ascending offset.
struct StructureRom {
    RomHeader header;
    std::vector<HeaderCheck> checks;  // always the same checks in the same order
    std::vector<StructureModule> modules;
    std::size_t matchWordsPassedOver = 0;  // match words at even offsets that are not tags
};

enum class FindingKind {
    Size,             // the image is none of the three Kickstart sizes
    Signature,        // bytes 0-3 are no signature a Kickstart has
    Mark,             // bytes 8-11 are not 00 00 FF FF
    RomSize,          // the size word does not give the ROM's size
    Footer,           // the autovector words are not 0x0018 to 0x001F
    Checksum,         // the ROM sum is not 0xFFFFFFFF
    NoModules,        // the boot scan takes no tag
    OtherBase,        // a match word whose pointer names another mapping than the ROM's
    TagCutOff,        // a tag whose 26 bytes run past the ROM's end
    PointerOutside,   // an end-skip, name, ID string or init address outside the ROM
    EndSkipTooLow,    // an end-skip address inside the tag itself or before it
    OverlappingTag,   // a tag inside an earlier module, which the scan skips
    NameNotText,      // a name that is empty, unterminated or has control bytes
    IdStringNotText,  // the same for an ID string
};

struct Finding {
    FindingKind kind = FindingKind::Size;
    std::uint32_t offset = 0;  // image offset
    std::string text;
};

struct RomStructure {
    std::uint32_t imageSize = 0;
    std::vector<StructureRom> roms;  // none for a size that is no Kickstart's, two for 1 MB
    // 1 MB images only: the ROM sum of the whole image is right (a single 1 MB ROM).
    std::optional<bool> wholeChecksumCorrect;
    std::vector<Finding> findings;  // in ascending offset

    std::size_t moduleCount() const;
    // The scan finds a ROM, not noise: modules in a ROM that sums right, or under a base inside
    // the Kickstart address ranges that at least two match words agree on. A single match word in
    // random bytes always votes for a base of its own.
    bool findsRom() const;
    // Every ROM with modules sums right, or a 1 MB image does as a whole.
    bool checksumsCorrect() const;
};

// The structure of any bytes; only 256 KB, 512 KB and 1 MB images have ROMs. Never reads past the
// image and refuses nothing.
RomStructure describeStructure(Bytes image);

// "signature", "mark", ... as the findings are named in JSON.
std::string_view findingKindName(FindingKind kind);

}  // namespace vindle
