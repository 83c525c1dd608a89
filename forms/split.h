// SPDX-License-Identifier: MIT
#pragma once

#include <optional>

#include "base/byte_order.h"
#include "base/image_file.h"

namespace vindle {

// A 32-bit machine reads its Kickstart from two 16-bit chips side by side: "hi" holds bytes 0-1
// and "lo" bytes 2-3 of every 32-bit longword, so each half is half the image's size.
struct SplitPair {
    ImageBytes hi;
    ImageBytes lo;
};

// The two halves of an image whose length is a multiple of 4.
SplitPair splitHiLo(Bytes image);

// The image the two halves make, or nothing when they differ in length or are not made of whole
// 16-bit words.
std::optional<ImageBytes> mergeHiLo(Bytes hi, Bytes lo);

// The same into a block the caller keeps (reused when it has the room), for callers that write or
// decode one file after another.
void splitHiLoInto(Bytes image, SplitPair& pair);
bool mergeHiLoInto(Bytes hi, Bytes lo, ImageBytes& image);

}  // namespace vindle
