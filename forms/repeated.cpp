// SPDX-License-Identifier: MIT
#include "forms/repeated.h"

#include <algorithm>
#include <cstring>

namespace vindle {

// Lays copies of an image end to end, and counts such copies in a block.
ImageBytes repeatImage(Bytes image, std::size_t times) {
    ImageBytes bytes;
    repeatImageInto(image, times, bytes);
    return bytes;
}

void repeatImageInto(Bytes image, std::size_t times, ImageBytes& bytes) {
    bytes.resizeForOverwrite(image.size() * times);
    // An empty image may have a null data pointer, which memcpy must not be given.
    if (image.empty()) return;
    for (std::size_t k = 0; k < times; ++k)
        std::memcpy(bytes.data() + k * image.size(), image.data(), image.size());
}

std::optional<std::size_t> repeatCount(Bytes bytes, std::size_t period) {
    // The zero test comes first because the period divides next; 512 KB with a 512 KB period is
    // one copy, so nothing.
    if (period == 0 || bytes.size() % period != 0 || bytes.size() / period < 2) {
        return std::nullopt;
    }
    const Bytes first = bytes.first(period);
    for (std::size_t offset = period; offset < bytes.size(); offset += period) {
        if (!std::ranges::equal(first, bytes.subspan(offset, period))) return std::nullopt;
    }
    return bytes.size() / period;
}

}  // namespace vindle
