// SPDX-License-Identifier: MIT
#pragma once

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

}  // namespace vindle
