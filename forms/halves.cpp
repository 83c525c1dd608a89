// SPDX-License-Identifier: MIT
#include "forms/halves.h"

#include <cstring>

namespace vindle {

// Exchanges the halves of a block with two copies around the middle byte.
ImageBytes swapHalves(Bytes bytes) {
    ImageBytes swapped;
    swapHalvesInto(bytes, swapped);
    return swapped;
}

void swapHalvesInto(Bytes bytes, ImageBytes& swapped) {
    const std::size_t half = bytes.size() / 2;
    // 1 for an odd length: of the bytes abcde, half is 2 and the result is decab.
    const std::size_t middle = bytes.size() % 2;
    swapped.resizeForOverwrite(bytes.size());
    if (bytes.empty()) return;
    std::memcpy(swapped.data(), bytes.data() + half + middle, half);
    if (middle != 0) swapped[half] = bytes[half];
    std::memcpy(swapped.data() + half + middle, bytes.data(), half);
}

}  // namespace vindle
