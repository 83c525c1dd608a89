// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vindle::bench {

// A valid image shaped like a real Kickstart rather than like a test image: its resident modules
// follow one another over the whole ROM, each tag followed by its texts and then by code-like
// bytes (pseudo-random, with 0x4A bytes but no stray 0x4AFC match word), and only a short tail is
// left empty. A 1 MB image carries a small extension ROM in its lower half and a full Kickstart in
// its upper half. seed varies the stored checksum and the module bodies.
//
// size is 0x40000 (catalogue row 3, 23 modules), 0x80000 (row 25, 43 modules) or 0x100000 (row
// 25 in the upper half with 43 modules, 10 modules below).
//
// codeIsSearched: each module's continue scan address points just past its texts, so that the tag
// search runs over its code, which holds a 0x4A byte about once in a hundred bytes (as ROM code
// does: TST is a common opcode).
std::vector<std::uint8_t> kickstartLikeImage(std::size_t size, std::uint32_t seed,
                                             bool codeIsSearched = false);

}  // namespace vindle::bench
