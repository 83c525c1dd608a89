// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "base/byte_order.h"
#include "identity/known_dumps.h"

namespace vindle {

// A ROM known by the checksum word stored in it (or, computed, by the ROM sum over the whole ROM)
// rather than by a file hash: it names another dump of a ROM the lists know, or one with a byte
// changed outside its code, which no file hash names.
struct StoredChecksumRow {
    std::uint64_t size = 0;
    std::uint32_t checksum = 0;
    bool computed = false;            // the ROM sum of the whole ROM, not the stored word
    std::uint32_t checksumOffset = 0;  // where the stored word is (stored rows only)
    std::uint32_t mapAddress = 0;
    std::string_view version;
    DumpForm form = DumpForm::Plain;
    std::string_view model;
    std::string_view description;
    unsigned sources = 1;
};

// The rows Vindle carries, made from data/stored-checksums.tsv when it is built.
std::span<const StoredChecksumRow> builtInStoredChecksums();

// The first row whose size is the image's and whose checksum is the word stored at its offset
// (or the ROM sum of the whole image). The ROM sum is computed only when a computed row has the
// image's size.
const StoredChecksumRow* findByStoredChecksum(std::span<const StoredChecksumRow> rows, Bytes image);

}  // namespace vindle
