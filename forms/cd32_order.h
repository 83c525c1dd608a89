// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <optional>

#include "base/byte_order.h"
#include "base/image_file.h"

namespace vindle {

// The CD32 holds its 1 MB ROM on one chip in an order of its own: the hi words (bytes 0-1) of
// every 32-bit longword fill the first half, the lo words (bytes 2-3) the second, and each word
// has its two bytes exchanged. Dumps read straight off the chip keep that order.

// Where the chip's order keeps the byte at image offset offset of an image of size bytes (a
// multiple of 4): the byte fromCd32Order reads for it.
constexpr std::size_t cd32FileOffset(std::size_t offset, std::size_t size) {
    const std::size_t word = 2 * (offset / 4);
    const std::size_t lane = offset % 4;  // 0 and 1: the hi word, 2 and 3: the lo word
    return (lane < 2 ? word : size / 2 + word) + (lane % 2 == 0 ? 1 : 0);
}

// The chip's order of an image whose length is a multiple of 4.
ImageBytes toCd32Order(Bytes image);

// The image back from the chip's order, or nothing for a length that is not a multiple of 4.
std::optional<ImageBytes> fromCd32Order(Bytes file);

// The same into a block the caller keeps (reused when it has the room), for callers that write or
// decode one file after another.
void toCd32OrderInto(Bytes image, ImageBytes& file);
bool fromCd32OrderInto(Bytes file, ImageBytes& image);

}  // namespace vindle
