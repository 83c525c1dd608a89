// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace vindle {

// A Kickstart image, or a window of one. Every multi-byte value in it is big-endian (68000 order)
// and is assembled byte by byte, so nothing depends on the host's byte order or alignment.
using Bytes = std::span<const std::uint8_t>;

// Callers check that offset + 2 (or + 4) lies inside the span before they read.
constexpr std::uint16_t be16(Bytes bytes, std::size_t offset) {
    return static_cast<std::uint16_t>((bytes[offset] << 8) | bytes[offset + 1]);
}

constexpr std::uint32_t be32(Bytes bytes, std::size_t offset) {
    return (std::uint32_t{bytes[offset]} << 24) | (std::uint32_t{bytes[offset + 1]} << 16) |
           (std::uint32_t{bytes[offset + 2]} << 8) | std::uint32_t{bytes[offset + 3]};
}

}  // namespace vindle
