// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "analysis/kickstart_layout.h"
#include "base/byte_order.h"
#include "base/image_file.h"
#include "base/outcome.h"

namespace vindle {

// A Kickstart stores one word in its footer (storedChecksumFromEnd) that the build chose so that
// the ROM's words sum to 0xFFFFFFFF (ones' complement). A patched image keeps its old word and no
// longer sums right; setting the word again makes it self-consistent.

// The word that, stored at wordOffset (a multiple of 4 inside the window), makes the ROM sum of
// the window 0xFFFFFFFF. The window's length is a multiple of 4.
std::uint32_t romChecksumWordFor(Bytes window, std::size_t wordOffset);

// The window of the image whose sum the analysis judges: the one it used when it accepts the
// image (the upper half of a 1 MB image whose scan moved there), else the whole image.
struct ChecksumWindow {
    std::size_t offset = 0;
    std::size_t size = 0;
};
ChecksumWindow checksumWindowOf(Bytes image);
// The same for an image the caller holds, without a copy: the analysis takes the bytes over and
// gives them back unchanged.
ChecksumWindow checksumWindowOfHeld(ImageBytes& image);

// A copy of the image (of a Kickstart size) with its stored checksum word set so that the window
// sums right.
ImageBytes withStoredChecksumFor(Bytes image, ChecksumWindow window);
// The same in place.
void setStoredChecksumFor(std::span<std::uint8_t> image, ChecksumWindow window);

// The same over the image's own checksum window. Refused for a length that is not a Kickstart
// size.
Outcome<ImageBytes> fixRomChecksum(Bytes image);

}  // namespace vindle
