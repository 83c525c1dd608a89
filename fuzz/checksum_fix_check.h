// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/image_file.h"

namespace vindle::fuzz {

// An image of a Kickstart size with its stored checksum word set again sums right over the window
// the analysis judges. The image is handed back as it was.
void checkChecksumFix(ImageBytes& image);

}  // namespace vindle::fuzz
