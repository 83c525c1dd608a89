// SPDX-License-Identifier: MIT
// CRC32 by libdeflate, whose folding kernels are the fastest at hand.
#include <libdeflate.h>

#include "identity/hashes.h"

namespace vindle {

std::uint32_t crc32Of(Bytes bytes, std::uint32_t previous) {
    return libdeflate_crc32(previous, bytes.data(), bytes.size());
}

}  // namespace vindle
