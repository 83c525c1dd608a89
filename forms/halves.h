// SPDX-License-Identifier: MIT
#pragma once

#include "base/byte_order.h"
#include "base/image_file.h"

namespace vindle {

// A 1 MB custom Kickstart holds the extension ROM in its lower half and the 512 KB Kickstart in its
// upper half; joined by hand in the other order, the halves are exchanged. The exchange is its own
// inverse. Bytes of odd length keep their middle byte in place.
ImageBytes swapHalves(Bytes bytes);
// The same into a block the caller keeps (reused when it has the room), for callers that write or
// decode one file after another.
void swapHalvesInto(Bytes bytes, ImageBytes& swapped);

}  // namespace vindle
