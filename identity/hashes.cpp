// SPDX-License-Identifier: MIT
#include "identity/hashes.h"

#include "identity/hex_digest.h"

namespace vindle {

// Brings the hashes to one text form, whichever library computes them. MD5 and SHA-1 arrive as
// hexadecimal text, while the CRC32 is a number and is first laid out as bytes.
std::string lowerHex(const unsigned char* bytes, std::size_t length) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string text(length * 2, '\0');
    for (std::size_t i = 0; i < length; ++i) {
        text[2 * i] = digits[bytes[i] >> 4];
        text[2 * i + 1] = digits[bytes[i] & 0x0F];
    }
    return text;
}

std::string crc32Hex(std::uint32_t crc) {
    // Most significant byte first on every machine, leading zeros kept: 0xABCD gives "0000abcd".
    const unsigned char big[4] = {
        static_cast<unsigned char>(crc >> 24), static_cast<unsigned char>(crc >> 16),
        static_cast<unsigned char>(crc >> 8), static_cast<unsigned char>(crc)};
    return lowerHex(big, sizeof big);
}

std::string crc32Hex(Bytes bytes) {
    return crc32Hex(crc32Of(bytes));
}

FileHashes hashesOf(Bytes bytes) {
    return {crc32Hex(bytes), md5Hex(bytes), sha1Hex(bytes)};
}

}  // namespace vindle
