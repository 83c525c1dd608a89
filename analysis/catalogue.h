// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "base/byte_order.h"

namespace vindle {

using CatalogueKey = std::array<std::uint8_t, 8>;

// One known Kickstart release, recognised by the 8 bytes at image offset 12. A row that stands for
// several variants leaves some cells empty (or 0); the variant identification completes them in
// the analysis's own copy, the effectiveEntry.
struct CatalogueEntry {
    CatalogueKey key{};
    std::string_view versionLabel{};
    std::string_view model{};
    std::int32_t year = 0;
    std::string_view annotation{};
    std::uint8_t expectedModules = 0;
    bool noChecksum = false;

    friend constexpr bool operator==(const CatalogueEntry&, const CatalogueEntry&) = default;
};

inline constexpr std::size_t catalogueRowCount = 50;
// Not a row: a 1 MB image whose key matches no row goes on under this index as a custom Kickstart.
inline constexpr unsigned unknownRomIndex = 50;
inline constexpr std::string_view unknownVersionLabel = "unknown version";

// The 50 rows, indexed 0 to 49; constant for the life of the program.
std::span<const CatalogueEntry> kickstartCatalogue();

// The first row whose key equals the 8 bytes given, or unknownRomIndex.
unsigned lookupRomIndex(Bytes key);

// A copy of row romIndex; for unknownRomIndex the entry that carries only "unknown version".
CatalogueEntry catalogueEntry(unsigned romIndex);

}  // namespace vindle
