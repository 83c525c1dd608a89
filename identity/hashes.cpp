// SPDX-License-Identifier: MIT
#include "identity/hashes.h"

#include <openssl/evp.h>
#include <zlib.h>

#include <climits>
#include <cstdio>
#include <memory>
#include <stdexcept>

namespace vindle {

namespace {

std::string hex(const unsigned char* bytes, std::size_t length) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(length * 2);
    for (std::size_t i = 0; i < length; ++i) {
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 0x0F];
    }
    return text;
}

std::string digestHex(const EVP_MD* type, Bytes bytes) {
    const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(),
                                                                          &EVP_MD_CTX_free);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!context || EVP_DigestInit_ex(context.get(), type, nullptr) != 1 ||
        EVP_DigestUpdate(context.get(), bytes.data(), bytes.size()) != 1 ||
        EVP_DigestFinal_ex(context.get(), digest, &length) != 1) {
        throw std::runtime_error("the digest could not be computed");
    }
    return hex(digest, length);
}

}  // namespace

std::string crc32Hex(Bytes bytes) {
    uLong crc = crc32(0L, Z_NULL, 0);
    // zlib takes lengths as unsigned int: feed a large span in parts.
    for (std::size_t done = 0; done < bytes.size();) {
        const std::size_t part = std::min<std::size_t>(bytes.size() - done, UINT_MAX / 2);
        crc = crc32(crc, bytes.data() + done, static_cast<uInt>(part));
        done += part;
    }
    char text[9];
    std::snprintf(text, sizeof text, "%08lx", static_cast<unsigned long>(crc));
    return text;
}

std::string md5Hex(Bytes bytes) {
    return digestHex(EVP_md5(), bytes);
}

std::string sha1Hex(Bytes bytes) {
    return digestHex(EVP_sha1(), bytes);
}

FileHashes hashesOf(Bytes bytes) {
    return {crc32Hex(bytes), md5Hex(bytes), sha1Hex(bytes)};
}

}  // namespace vindle
