// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "base/byte_order.h"
#include "base/image_file.h"

namespace vindle {

// Encrypted Kickstart files, as emulator packages ship them, start with these 11 bytes; the rest
// is the image XORed byte by byte with a key file, the key repeated from its start. Key bytes are
// only ever passed in by the caller: nothing here keeps, prints or stores them.
inline constexpr std::string_view encryptedHeader = "AMIROMTYPE1";

bool hasEncryptedHeader(Bytes file);

// The header followed by the image XORed with the key. An empty key leaves the image as it is.
ImageBytes encryptImage(Bytes image, Bytes key);

// The bytes after the header XORed with the key, or nothing when the file does not start with
// the header or the key is empty.
std::optional<ImageBytes> decryptImage(Bytes file, Bytes key);

// The same into a block the caller keeps (reused when it has the room), for callers that write or
// decode one file after another.
void encryptImageInto(Bytes image, Bytes key, ImageBytes& file);
bool decryptImageInto(Bytes file, Bytes key, ImageBytes& image);

// The byte decryptImage gives at offset of the image, without decrypting the rest (a file with
// the header, a key that is not empty, an offset inside the file's body).
inline std::uint8_t decryptedByte(Bytes file, Bytes key, std::size_t offset) {
    return static_cast<std::uint8_t>(file[encryptedHeader.size() + offset] ^ key[offset % key.size()]);
}

}  // namespace vindle
