// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>

namespace vindle::fuzz {

// decode(encode(x)) == x for every writer of the forms, over any bytes: byte swap, halves
// exchanged, hi/lo split, encryption with a key taken from the bytes, repetition and switcher
// slots. A broken promise aborts.
void checkFormRoundTrips(const std::uint8_t* data, std::size_t size);

// An image of a Kickstart size with its stored checksum word set again sums right over the window
// the analysis judges.
void checkChecksumFix(const std::uint8_t* data, std::size_t size);

}  // namespace vindle::fuzz
