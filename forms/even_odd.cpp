// SPDX-License-Identifier: MIT
#include "forms/even_odd.h"

namespace vindle {

EvenOddPair splitEvenOdd(Bytes image) {
    EvenOddPair pair;
    const std::size_t words = image.size() / 2;
    pair.even.resize(words);
    pair.odd.resize(words);
    for (std::size_t w = 0; w < words; ++w) {
        pair.even[w] = image[2 * w];
        pair.odd[w] = image[2 * w + 1];
    }
    return pair;
}

std::optional<ImageBytes> mergeEvenOdd(Bytes even, Bytes odd) {
    if (even.size() != odd.size()) return std::nullopt;
    ImageBytes image(even.size() * 2);
    for (std::size_t w = 0; w < even.size(); ++w) {
        image[2 * w] = even[w];
        image[2 * w + 1] = odd[w];
    }
    return image;
}

}  // namespace vindle
