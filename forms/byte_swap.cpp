// SPDX-License-Identifier: MIT
#include "forms/byte_swap.h"

#include <cstring>

namespace vindle {

ImageBytes byteSwap(Bytes bytes) {
    ImageBytes swapped;
    byteSwapInto(bytes, swapped);
    return swapped;
}

void byteSwapInto(Bytes bytes, ImageBytes& swapped) {
    swapped.resizeForOverwrite(bytes.size());
    const std::uint8_t* in = bytes.data();
    std::uint8_t* out = swapped.data();
    std::size_t i = 0;
    // Eight bytes at a time: exchanging the bytes of every pair within a 64-bit value does not
    // depend on the host's byte order.
    constexpr std::uint64_t evenBytes = 0x00FF00FF00FF00FFull;
    for (; i + 8 <= bytes.size(); i += 8) {
        std::uint64_t v;
        std::memcpy(&v, in + i, 8);
        v = ((v & evenBytes) << 8) | ((v >> 8) & evenBytes);
        std::memcpy(out + i, &v, 8);
    }
    for (; i + 1 < bytes.size(); i += 2) {
        out[i] = in[i + 1];
        out[i + 1] = in[i];
    }
    if (i < bytes.size()) out[i] = in[i];
}

}  // namespace vindle
