// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>

namespace vindle::fuzz {

// An image of a Kickstart size with its stored checksum word set again sums right over the window
// the analysis judges.
void checkChecksumFix(const std::uint8_t* data, std::size_t size);

}  // namespace vindle::fuzz
