// SPDX-License-Identifier: MIT
#include "identity/hashes.h"

#include <libdeflate.h>
#include <openssl/evp.h>

#include <stdexcept>

namespace vindle {

namespace {

std::string hex(const unsigned char* bytes, std::size_t length) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string text(length * 2, '\0');
    for (std::size_t i = 0; i < length; ++i) {
        text[2 * i] = digits[bytes[i] >> 4];
        text[2 * i + 1] = digits[bytes[i] & 0x0F];
    }
    return text;
}

// The digest is looked up in libcrypto's providers once, not on every file.
const EVP_MD* fetchedDigest(const char* name) {
    const EVP_MD* digest = EVP_MD_fetch(nullptr, name, nullptr);
    if (digest == nullptr) throw std::runtime_error("the digest is not available");
    return digest;
}

std::string digestHex(const EVP_MD* type, Bytes bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, type, nullptr) != 1) {
        throw std::runtime_error("the digest could not be computed");
    }
    return hex(digest, length);
}

}  // namespace

std::uint32_t crc32Of(Bytes bytes, std::uint32_t previous) {
    return libdeflate_crc32(previous, bytes.data(), bytes.size());
}

std::string crc32Hex(std::uint32_t crc) {
    const unsigned char big[4] = {
        static_cast<unsigned char>(crc >> 24), static_cast<unsigned char>(crc >> 16),
        static_cast<unsigned char>(crc >> 8), static_cast<unsigned char>(crc)};
    return hex(big, sizeof big);
}

std::string crc32Hex(Bytes bytes) {
    return crc32Hex(crc32Of(bytes));
}

std::string md5Hex(Bytes bytes) {
    static const EVP_MD* const md5 = fetchedDigest("MD5");
    return digestHex(md5, bytes);
}

std::string sha1Hex(Bytes bytes) {
    static const EVP_MD* const sha1 = fetchedDigest("SHA1");
    return digestHex(sha1, bytes);
}

FileHashes hashesOf(Bytes bytes) {
    return {crc32Hex(bytes), md5Hex(bytes), sha1Hex(bytes)};
}

}  // namespace vindle
