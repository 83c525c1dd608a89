// SPDX-License-Identifier: MIT
#include "forms/cd32_order.h"

namespace vindle {

ImageBytes toCd32Order(Bytes image) {
    const std::size_t longwords = image.size() / 4;
    const std::size_t half = longwords * 2;
    ImageBytes file(longwords * 4);
    for (std::size_t w = 0; w < longwords; ++w) {
        file[2 * w] = image[4 * w + 1];
        file[2 * w + 1] = image[4 * w];
        file[half + 2 * w] = image[4 * w + 3];
        file[half + 2 * w + 1] = image[4 * w + 2];
    }
    return file;
}

std::optional<ImageBytes> fromCd32Order(Bytes file) {
    if (file.size() % 4 != 0) return std::nullopt;
    const std::size_t longwords = file.size() / 4;
    const std::size_t half = longwords * 2;
    ImageBytes image(file.size());
    for (std::size_t w = 0; w < longwords; ++w) {
        image[4 * w] = file[2 * w + 1];
        image[4 * w + 1] = file[2 * w];
        image[4 * w + 2] = file[half + 2 * w + 1];
        image[4 * w + 3] = file[half + 2 * w];
    }
    return image;
}

}  // namespace vindle
