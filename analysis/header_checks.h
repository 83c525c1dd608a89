// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "analysis/catalogue.h"
#include "base/byte_order.h"

namespace vindle {

// What the header checks read: the whole image (its length is the file size), the matched row and
// the stored checksum from the image's footer.
struct HeaderInput {
    Bytes image;
    bool isExtended = false;
    unsigned romIndex = 0;
    std::uint32_t storedChecksum = 0;
};

// The input as an image of a Kickstart size gives it: its key looked up in the catalogue where
// an image of its size keeps it (unknownRomIndex when no row has it), and its stored checksum.
HeaderInput readHeaderInput(Bytes image);

// What they leave for the rest of the analysis. variantCode picks one variant of the matched row
// and means nothing without romIndex.
struct Identification {
    CatalogueEntry effectiveEntry;
    unsigned variantCode = 0;
};

// Each step gives the failure text that ends the analysis, or nothing when the image passes.
using CheckFailure = std::optional<std::string>;

CheckFailure checkSignature(const HeaderInput& input, Identification& identification);
CheckFailure checkMark(const HeaderInput& input, Identification& identification);
CheckFailure identifyVariant(const HeaderInput& input, Identification& identification);

// Every entry the variant identification can make: a row with the cells of one of its variants
// in place, in table order. For whoever has to make room for any summary the analysis can give.
std::vector<CatalogueEntry> variantEntries();

// The three steps in order, starting from a fresh effectiveEntry made from row romIndex and
// variantCode 0.
CheckFailure checkHeader(const HeaderInput& input, Identification& identification);

}  // namespace vindle
