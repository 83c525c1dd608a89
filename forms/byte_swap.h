// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>

#include "base/byte_order.h"
#include "base/image_file.h"

namespace vindle {

// Some EPROM programmers read and write a 16-bit chip with the two bytes of every word exchanged.
// The exchange is its own inverse: the same call makes a swapped file and undoes it. A last odd
// byte stays where it is.
ImageBytes byteSwap(Bytes bytes);
// The same into a block the caller keeps (reused when it has the room), for callers that write or
// decode one file after another.
void byteSwapInto(Bytes bytes, ImageBytes& swapped);

// The offset of the byte that byteSwap puts at offset, in bytes of length size.
constexpr std::size_t byteSwapSource(std::size_t offset, std::size_t size) {
    return (offset ^ 1) < size ? offset ^ 1 : offset;
}

}  // namespace vindle
