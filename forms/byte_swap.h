// SPDX-License-Identifier: MIT
#pragma once

#include "base/byte_order.h"
#include "base/image_file.h"

namespace vindle {

// Some EPROM programmers read and write a 16-bit chip with the two bytes of every word exchanged.
// The exchange is its own inverse: the same call makes a swapped file and undoes it. A last odd
// byte stays where it is.
ImageBytes byteSwap(Bytes bytes);

}  // namespace vindle
