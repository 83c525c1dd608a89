// SPDX-License-Identifier: MIT
#pragma once

#include <optional>

#include "base/byte_order.h"
#include "base/image_file.h"

namespace vindle {

// The CD32 holds its 1 MB ROM on one chip in an order of its own: the hi words (bytes 0-1) of
// every 32-bit longword fill the first half, the lo words (bytes 2-3) the second, and each word
// has its two bytes exchanged. Dumps read straight off the chip keep that order.

// The chip's order of an image whose length is a multiple of 4.
ImageBytes toCd32Order(Bytes image);

// The image back from the chip's order, or nothing for a length that is not a multiple of 4.
std::optional<ImageBytes> fromCd32Order(Bytes file);

}  // namespace vindle
