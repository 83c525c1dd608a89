// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <string>

#include "base/byte_order.h"

namespace vindle {

// Copies the NUL-terminated text at textOffset into field and says whether it looks like a genuine
// module name or ID string: 5 to capacity bytes, only the allowed characters, cut at its first CR
// or LF and still 5 long after that. The text is never read past the end of the image; one that
// has no NUL before the end is refused. On a length refusal the field keeps what it held.
bool checkRomText(Bytes image, std::size_t textOffset, std::size_t capacity, bool isExtended,
                  std::string& field);

}  // namespace vindle
