// SPDX-License-Identifier: MIT
#pragma once

#include <optional>

#include "base/byte_order.h"
#include "base/image_file.h"

namespace vindle {

// A 16-bit ROM can also be programmed as two 8-bit chips side by side: "even" holds byte 0 and
// "odd" byte 1 of every 16-bit word, so each file is half the image's size. The CDTV's extended
// ROMs are kept this way.
struct EvenOddPair {
    ImageBytes even;
    ImageBytes odd;
};

// The two files of an image whose length is even.
EvenOddPair splitEvenOdd(Bytes image);

// The image the two files make, or nothing when they differ in length.
std::optional<ImageBytes> mergeEvenOdd(Bytes even, Bytes odd);

// The same into a block the caller keeps (reused when it has the room), for callers that write or
// decode one file after another.
void splitEvenOddInto(Bytes image, EvenOddPair& pair);
bool mergeEvenOddInto(Bytes even, Bytes odd, ImageBytes& image);

}  // namespace vindle
