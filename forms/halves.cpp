// SPDX-License-Identifier: MIT
#include "forms/halves.h"

namespace vindle {

ImageBytes swapHalves(Bytes bytes) {
    const std::size_t half = bytes.size() / 2;
    ImageBytes swapped;
    swapped.reserve(bytes.size());
    swapped.insert(swapped.end(), bytes.end() - static_cast<std::ptrdiff_t>(half), bytes.end());
    if (bytes.size() % 2 != 0) swapped.push_back(bytes[half]);
    swapped.insert(swapped.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(half));
    return swapped;
}

}  // namespace vindle
