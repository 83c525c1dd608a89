// SPDX-License-Identifier: MIT
#include "forms/split.h"

namespace vindle {

// Deals an image's 16-bit words alternately to two halves and interleaves them back, with the work
// done in the Into functions.
SplitPair splitHiLo(Bytes image) {
    SplitPair pair;
    splitHiLoInto(image, pair);
    return pair;
}

std::optional<ImageBytes> mergeHiLo(Bytes hi, Bytes lo) {
    ImageBytes image;
    if (!mergeHiLoInto(hi, lo, image)) return std::nullopt;
    return image;
}

void splitHiLoInto(Bytes image, SplitPair& pair) {
    // Rounds down: of 10 bytes, the last 2 reach neither half.
    const std::size_t words = image.size() / 4;
    pair.hi.resizeForOverwrite(words * 2);
    pair.lo.resizeForOverwrite(words * 2);
    for (std::size_t w = 0; w < words; ++w) {
        pair.hi[2 * w] = image[4 * w];
        pair.hi[2 * w + 1] = image[4 * w + 1];
        pair.lo[2 * w] = image[4 * w + 2];
        pair.lo[2 * w + 1] = image[4 * w + 3];
    }
}

bool mergeHiLoInto(Bytes hi, Bytes lo, ImageBytes& image) {
    // Tested before the resize, so a refusal leaves image as it was; two empty halves pass.
    if (hi.size() != lo.size() || hi.size() % 2 != 0) return false;
    image.resizeForOverwrite(hi.size() * 2);
    for (std::size_t w = 0; w < hi.size() / 2; ++w) {
        // For w = 1, hi bytes 2-3 become image bytes 4-5.
        image[4 * w] = hi[2 * w];
        image[4 * w + 1] = hi[2 * w + 1];
        image[4 * w + 2] = lo[2 * w];
        image[4 * w + 3] = lo[2 * w + 1];
    }
    return true;
}

}  // namespace vindle
