// SPDX-License-Identifier: MIT
#include "identity/stored_checksums.h"

#include <optional>

#include "analysis/rom_checksum.h"

namespace vindle {

namespace {

// clang-format off
constexpr StoredChecksumRow storedChecksumRows[] = {
#include "identity/stored_checksum_rows.inc"
};
// clang-format on

}  // namespace

std::span<const StoredChecksumRow> builtInStoredChecksums() {
    return storedChecksumRows;
}

const StoredChecksumRow* findByStoredChecksum(std::span<const StoredChecksumRow> rows,
                                              Bytes image) {
    // Kept across the rows, so that several computed rows of the image's size share one run over
    // its bytes.
    std::optional<std::uint32_t> romSum;
    for (const StoredChecksumRow& row : rows) {
        if (row.size != image.size()) continue;
        if (row.computed) {
            // Such a size passes over the computed rows alone; a stored row of the same size may
            // still match.
            if (image.size() % 4 != 0) continue;
            if (!romSum) romSum = romChecksum(image);
            if (*romSum == row.checksum) return &row;
        } else if (row.checksumOffset + std::uint64_t{4} <= image.size() &&
                   be32(image, row.checksumOffset) == row.checksum) {
            // The sum above is taken in 64 bits, so an offset near 0xFFFFFFFF can't wrap round to
            // a small one.
            return &row;
        }
    }
    return nullptr;
}

}  // namespace vindle
