// SPDX-License-Identifier: MIT
// CRC32 by zlib, where libdeflate is not at hand (the Windows build). The same CRC-32: zlib's value
// for the bytes before continues to the whole as libdeflate's does.
#include <zlib.h>

#include <algorithm>
#include <limits>

#include "identity/hashes.h"

namespace vindle {

std::uint32_t crc32Of(Bytes bytes, std::uint32_t previous) {
    uLong crc = previous;
    // zlib takes a length of an unsigned int: a larger block goes in parts.
    constexpr std::size_t part = std::numeric_limits<uInt>::max();
    for (std::size_t done = 0; done < bytes.size();) {
        const std::size_t length = std::min(part, bytes.size() - done);
        crc = ::crc32(crc, bytes.data() + done, static_cast<uInt>(length));
        done += length;
    }
    return static_cast<std::uint32_t>(crc);
}

}  // namespace vindle
