// SPDX-License-Identifier: MIT
// MD5 and SHA-1 by OpenSSL's libcrypto.
#include <openssl/evp.h>

#include <stdexcept>

#include "identity/hashes.h"
#include "identity/hex_digest.h"

namespace vindle {

namespace {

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
    return lowerHex(digest, length);
}

}  // namespace

std::string md5Hex(Bytes bytes) {
    static const EVP_MD* const md5 = fetchedDigest("MD5");
    return digestHex(md5, bytes);
}

std::string sha1Hex(Bytes bytes) {
    static const EVP_MD* const sha1 = fetchedDigest("SHA1");
    return digestHex(sha1, bytes);
}

}  // namespace vindle
