// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>

#include "base/byte_order.h"

namespace vindle {

// The names emulators and collectors' lists give a ROM dump: CRC32, MD5 and SHA-1 of its bytes,
// each as lower-case hexadecimal digits. CRC32 by libdeflate, MD5 and SHA-1 by OpenSSL's
// libcrypto. Each hash has its own function, so that a caller pays only for those it shows or
// looks up: a lookup by CRC32 can ask for the SHA-1 only when the CRC32 matches.
struct FileHashes {
    std::string crc32;  // 8 digits
    std::string md5;    // 32 digits
    std::string sha1;   // 40 digits
};

// The CRC32 of bytes; given the CRC32 of the bytes before them, that of the whole, so that the
// CRC32 of a file's first part is had on the way to the file's own.
std::uint32_t crc32Of(Bytes bytes, std::uint32_t previous = 0);
std::string crc32Hex(std::uint32_t crc32);
std::string crc32Hex(Bytes bytes);
std::string md5Hex(Bytes bytes);
std::string sha1Hex(Bytes bytes);
// All three, as a JSON line carries them.
FileHashes hashesOf(Bytes bytes);

}  // namespace vindle
