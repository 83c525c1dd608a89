// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/byte_order.h"
#include "base/image_file.h"
#include "base/outcome.h"

namespace vindle {

// A switcher EPROM holds several Kickstarts; the machine picks one by the upper address lines. The
// chip is cut into as many equal slots as it holds images (a power of two), in order from offset
// 0, and each image is written as many times as it fits its slot, so that every address line that
// the switcher leaves alone reads the same image.
struct EpromChip {
    std::string_view name;
    std::size_t size = 0;
};

// The 16-bit EPROMs Kickstarts are burnt onto.
inline constexpr std::array<EpromChip, 4> epromChips{{
    {"27C400", 0x80000},
    {"27C800", 0x100000},
    {"27C160", 0x200000},
    {"27C322", 0x400000},
}};

// The chip of that name (as written above, any letter case), or nothing.
std::optional<EpromChip> findEpromChip(std::string_view name);

// The images in slots of fileSize / images.size() bytes, each image repeated to fill its slot.
// Refused with a text that says why: no image, a count that is not a power of two, or an image
// that is empty or does not fit its slot a whole number of times.
Outcome<ImageBytes> combineSlots(std::span<const Bytes> images, std::size_t fileSize);
// The same into a block the caller keeps (reused when it has the room), for callers that write or
// decode one file after another.
// Gives the refusal's text, or nothing when file holds the slots.
std::optional<std::string> combineSlotsInto(std::span<const Bytes> images, std::size_t fileSize,
                                            ImageBytes& file);

// The file for a chip: combineSlots over the chip's size, byte-swapped when the programmer wants
// it so.
Outcome<ImageBytes> makeEpromFile(std::span<const Bytes> images, const EpromChip& chip,
                                  bool byteSwapped);

// The count slots of a file, in order (count divides the length).
std::optional<std::span<const std::uint8_t>> slotOf(Bytes file, std::size_t count,
                                                    std::size_t index);

}  // namespace vindle
