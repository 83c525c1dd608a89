// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <optional>

#include "base/byte_order.h"
#include "base/image_file.h"

namespace vindle {

// An image burnt onto a larger EPROM is written as many times as it fits: a 256 KB Kickstart
// twice in a 512 KB chip, four times in 1 MB, and so on.
ImageBytes repeatImage(Bytes image, std::size_t times);
// The same into a block the caller keeps (reused when it has the room), for callers that write or
// decode one file after another.
void repeatImageInto(Bytes image, std::size_t times, ImageBytes& bytes);

// How many times the first period bytes of bytes are repeated to make all of it: the count when
// the length is a multiple of period (two or more copies) and every copy is byte for byte the
// first; nothing otherwise.
std::optional<std::size_t> repeatCount(Bytes bytes, std::size_t period);

}  // namespace vindle
