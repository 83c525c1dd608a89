// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "base/outcome.h"

namespace vindle {

inline constexpr std::uint32_t imageSize256K = 0x40000;
inline constexpr std::uint32_t imageSize512K = 0x80000;
inline constexpr std::uint32_t imageSize1M = 0x100000;

constexpr bool isImageSize(std::uint64_t size) {
    return size == imageSize256K || size == imageSize512K || size == imageSize1M;
}

// The size test's failure: a file that is none of the three Kickstart sizes.
inline constexpr const char* wrongSizeText =
    "\nWrong size of file.\nOnly 256/512kB/1MB Kickstarts are supported.";

using ImageBytes = std::vector<std::uint8_t>;

// Opens, sizes and reads a whole image file into one block; the file is closed before this
// returns. Fails with the texts of the open, size, allocation and read stages.
Outcome<ImageBytes> readImageFile(const std::string& path);

// The size, allocation and read stages over a stream already opened, whose length was found to be
// fileSize. A stream that delivers fewer bytes fails with the read text.
Outcome<ImageBytes> readImageStream(std::istream& stream, std::uint64_t fileSize);

}  // namespace vindle
