// SPDX-License-Identifier: MIT
#include "forms/encrypted.h"

#include <algorithm>

namespace vindle {

namespace {

void applyKey(ImageBytes& bytes, std::size_t from, Bytes key) {
    if (key.empty()) return;
    std::size_t k = 0;
    for (std::size_t i = from; i < bytes.size(); ++i) {
        bytes[i] ^= key[k];
        if (++k == key.size()) k = 0;
    }
}

}  // namespace

bool hasEncryptedHeader(Bytes file) {
    return file.size() >= encryptedHeader.size() &&
           std::equal(encryptedHeader.begin(), encryptedHeader.end(), file.begin(),
                      [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; });
}

ImageBytes encryptImage(Bytes image, Bytes key) {
    ImageBytes file(encryptedHeader.size() + image.size());
    std::ranges::transform(encryptedHeader, file.begin(),
                           [](char c) { return static_cast<std::uint8_t>(c); });
    std::ranges::copy(image, file.begin() + static_cast<std::ptrdiff_t>(encryptedHeader.size()));
    applyKey(file, encryptedHeader.size(), key);
    return file;
}

std::optional<ImageBytes> decryptImage(Bytes file, Bytes key) {
    if (!hasEncryptedHeader(file) || key.empty()) return std::nullopt;
    ImageBytes image(file.begin() + static_cast<std::ptrdiff_t>(encryptedHeader.size()),
                     file.end());
    applyKey(image, 0, key);
    return image;
}

}  // namespace vindle
