// SPDX-License-Identifier: MIT
#include "forms/cd32_order.h"

namespace vindle {

// Converts between an image and the CD32 chip's order. The two functions that return a block wrap
// the Into forms, which do the byte moves.
ImageBytes toCd32Order(Bytes image) {
    ImageBytes file;
    toCd32OrderInto(image, file);
    return file;
}

std::optional<ImageBytes> fromCd32Order(Bytes file) {
    ImageBytes image;
    if (!fromCd32OrderInto(file, image)) return std::nullopt;
    return image;
}

void toCd32OrderInto(Bytes image, ImageBytes& file) {
    const std::size_t longwords = image.size() / 4;
    const std::size_t half = longwords * 2;
    file.resizeForOverwrite(longwords * 4);
    // Image bytes 0 1 2 3 4 5 6 7 become 1 0 5 4 3 2 7 6.
    for (std::size_t w = 0; w < longwords; ++w) {
        file[2 * w] = image[4 * w + 1];
        file[2 * w + 1] = image[4 * w];
        file[half + 2 * w] = image[4 * w + 3];
        file[half + 2 * w + 1] = image[4 * w + 2];
    }
}

bool fromCd32OrderInto(Bytes file, ImageBytes& image) {
    // Tested before the resize, so a refusal leaves the caller's block untouched.
    if (file.size() % 4 != 0) return false;
    const std::size_t longwords = file.size() / 4;
    const std::size_t half = longwords * 2;
    // file must not view image's own block: it is still read after this resize.
    image.resizeForOverwrite(file.size());
    for (std::size_t w = 0; w < longwords; ++w) {
        image[4 * w] = file[2 * w + 1];
        image[4 * w + 1] = file[2 * w];
        image[4 * w + 2] = file[half + 2 * w + 1];
        image[4 * w + 3] = file[half + 2 * w];
    }
    return true;
}

}  // namespace vindle
