// SPDX-License-Identifier: MIT
#pragma once

#include <string>

#include "base/byte_order.h"

namespace vindle {

// The names emulators and collectors' lists give a ROM dump: CRC32, MD5 and SHA-1 of its bytes,
// each as lower-case hexadecimal digits. Computed by zlib and OpenSSL's libcrypto.
struct FileHashes {
    std::string crc32;  // 8 digits
    std::string md5;    // 32 digits
    std::string sha1;   // 40 digits
};

std::string crc32Hex(Bytes bytes);
std::string md5Hex(Bytes bytes);
std::string sha1Hex(Bytes bytes);
FileHashes hashesOf(Bytes bytes);

}  // namespace vindle
