// SPDX-License-Identifier: MIT
// MD5 and SHA-1 by Windows' own cryptography (CNG, bcrypt.dll), where OpenSSL is not at hand.
#include <windows.h>
#include <bcrypt.h>

#include <algorithm>
#include <limits>
#include <stdexcept>

#include "identity/hashes.h"
#include "identity/hex_digest.h"

namespace vindle {

namespace {

// The algorithm is opened once, not on every file; an open provider serves every thread.
class Algorithm {
public:
    explicit Algorithm(const wchar_t* name) {
        if (!BCRYPT_SUCCESS(BCryptOpenAlgorithmProvider(&handle_, name, nullptr, 0))) {
            throw std::runtime_error("the digest is not available");
        }
        DWORD length = 0;
        ULONG written = 0;
        if (!BCRYPT_SUCCESS(BCryptGetProperty(handle_, BCRYPT_HASH_LENGTH,
                                              reinterpret_cast<PUCHAR>(&length), sizeof length,
                                              &written, 0))) {
            throw std::runtime_error("the digest is not available");
        }
        length_ = length;
    }
    Algorithm(const Algorithm&) = delete;
    Algorithm& operator=(const Algorithm&) = delete;
    ~Algorithm() { BCryptCloseAlgorithmProvider(handle_, 0); }

    std::string hex(Bytes bytes) const {
        BCRYPT_HASH_HANDLE hash = nullptr;
        if (!BCRYPT_SUCCESS(BCryptCreateHash(handle_, &hash, nullptr, 0, nullptr, 0, 0))) {
            throw std::runtime_error("the digest could not be computed");
        }
        // The length of each part is a ULONG: a larger block goes in parts.
        constexpr std::size_t part = std::numeric_limits<ULONG>::max();
        bool hashed = true;
        for (std::size_t done = 0; hashed && done < bytes.size();) {
            const std::size_t length = std::min(part, bytes.size() - done);
            hashed = BCRYPT_SUCCESS(BCryptHashData(
                hash, const_cast<PUCHAR>(bytes.data() + done), static_cast<ULONG>(length), 0));
            done += length;
        }
        unsigned char digest[64];
        hashed = hashed && length_ <= sizeof digest &&
                 BCRYPT_SUCCESS(BCryptFinishHash(hash, digest, length_, 0));
        BCryptDestroyHash(hash);
        if (!hashed) throw std::runtime_error("the digest could not be computed");
        return lowerHex(digest, length_);
    }

private:
    BCRYPT_ALG_HANDLE handle_ = nullptr;
    ULONG length_ = 0;
};

}  // namespace

std::string md5Hex(Bytes bytes) {
    static const Algorithm md5(BCRYPT_MD5_ALGORITHM);
    return md5.hex(bytes);
}

std::string sha1Hex(Bytes bytes) {
    static const Algorithm sha1(BCRYPT_SHA1_ALGORITHM);
    return sha1.hex(bytes);
}

}  // namespace vindle
