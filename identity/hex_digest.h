// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <string>

namespace vindle {

// A digest's bytes as lower-case hexadecimal digits, two a byte, in the order given: the form in
// which every hash of a dump is shown and looked up, whichever library computed it.
std::string lowerHex(const unsigned char* bytes, std::size_t length);

}  // namespace vindle
