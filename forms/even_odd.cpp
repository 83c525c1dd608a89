// SPDX-License-Identifier: MIT
#include "forms/even_odd.h"

namespace vindle {

// Splits an image into its even and odd bytes and joins two such files again. The functions that
// return a value wrap the Into ones, which walk the image one 16-bit word at a time.
EvenOddPair splitEvenOdd(Bytes image) {
    EvenOddPair pair;
    splitEvenOddInto(image, pair);
    return pair;
}

std::optional<ImageBytes> mergeEvenOdd(Bytes even, Bytes odd) {
    ImageBytes image;
    if (!mergeEvenOddInto(even, odd, image)) return std::nullopt;
    return image;
}

void splitEvenOddInto(Bytes image, EvenOddPair& pair) {
    const std::size_t words = image.size() / 2;
    pair.even.resizeForOverwrite(words);
    pair.odd.resizeForOverwrite(words);
    for (std::size_t w = 0; w < words; ++w) {
        pair.even[w] = image[2 * w];
        pair.odd[w] = image[2 * w + 1];
    }
}

bool mergeEvenOddInto(Bytes even, Bytes odd, ImageBytes& image) {
    // Checked before the resize, so a refused pair leaves the caller's block as it was.
    if (even.size() != odd.size()) return false;
    image.resizeForOverwrite(even.size() * 2);
    for (std::size_t w = 0; w < even.size(); ++w) {
        image[2 * w] = even[w];
        image[2 * w + 1] = odd[w];
    }
    return true;
}

}  // namespace vindle
