// SPDX-License-Identifier: MIT
#include "forms/byte_swap.h"

namespace vindle {

ImageBytes byteSwap(Bytes bytes) {
    ImageBytes swapped(bytes.begin(), bytes.end());
    for (std::size_t i = 0; i + 1 < swapped.size(); i += 2) {
        swapped[i] = bytes[i + 1];
        swapped[i + 1] = bytes[i];
    }
    return swapped;
}

}  // namespace vindle
