// SPDX-License-Identifier: MIT
#include "forms/encrypted.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace vindle {

namespace {

// The key laid over the bytes from offset from on, the key repeated from its start.
void applyKey(ImageBytes& bytes, std::size_t from, Bytes key) {
    if (key.empty() || from >= bytes.size()) return;
    std::uint8_t* data = bytes.data() + from;
    const std::size_t length = bytes.size() - from;
    if (key.size() > 4096) {
        for (std::size_t start = 0; start < length; start += key.size()) {
            const std::size_t part = std::min(key.size(), length - start);
            for (std::size_t k = 0; k < part; ++k)
                data[start + k] ^= key[k];
        }
        return;
    }
    // A short key is repeated eight times, so that the pattern's length is a multiple of 8 and it
    // can be laid on 8 bytes at a time.
    std::vector<std::uint8_t> pattern;
    pattern.reserve(key.size() * 8);
    for (int r = 0; r < 8; ++r)
        pattern.insert(pattern.end(), key.begin(), key.end());
    std::size_t i = 0;
    std::size_t p = 0;
    for (; i + 8 <= length; i += 8) {
        std::uint64_t word;
        std::uint64_t mask;
        std::memcpy(&word, data + i, 8);
        std::memcpy(&mask, pattern.data() + p, 8);
        word ^= mask;
        std::memcpy(data + i, &word, 8);
        p += 8;
        if (p == pattern.size()) p = 0;
    }
    for (; i < length; ++i)
        data[i] ^= pattern[p++];  // at most 7 bytes: p stays inside the pattern
}

}  // namespace

bool hasEncryptedHeader(Bytes file) {
    return file.size() >= encryptedHeader.size() &&
           std::equal(encryptedHeader.begin(), encryptedHeader.end(), file.begin(),
                      [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; });
}

ImageBytes encryptImage(Bytes image, Bytes key) {
    ImageBytes file;
    encryptImageInto(image, key, file);
    return file;
}

std::optional<ImageBytes> decryptImage(Bytes file, Bytes key) {
    ImageBytes image;
    if (!decryptImageInto(file, key, image)) return std::nullopt;
    return image;
}

void encryptImageInto(Bytes image, Bytes key, ImageBytes& file) {
    file.resizeForOverwrite(encryptedHeader.size() + image.size());
    std::memcpy(file.data(), encryptedHeader.data(), encryptedHeader.size());
    if (!image.empty()) {
        std::memcpy(file.data() + encryptedHeader.size(), image.data(), image.size());
    }
    applyKey(file, encryptedHeader.size(), key);
}

bool decryptImageInto(Bytes file, Bytes key, ImageBytes& image) {
    if (!hasEncryptedHeader(file) || key.empty()) return false;
    const std::size_t size = file.size() - encryptedHeader.size();
    image.resizeForOverwrite(size);
    if (size > 0) std::memcpy(image.data(), file.data() + encryptedHeader.size(), size);
    applyKey(image, 0, key);
    return true;
}

}  // namespace vindle
