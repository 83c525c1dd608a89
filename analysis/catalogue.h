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

// The catalogue's rows by name, one for each release, in the catalogue's order: every rule that
// applies to particular releases names its rows with these, never with a bare number, so that a
// row added or moved cannot take another release's rule. The catalogue checks at compile time that
// each name is the row of its release.
enum CatalogueRow : unsigned {
    kick0_7 = 0,
    kick1_0,
    kick1_1_31_34,
    kick1_2_33_166,
    kick1_2_33_180,
    kick1_3_34_5,
    kick1_4alpha15_36_15,
    kick1_4beta_36_16,
    kick1_4alpha18_36_20,
    kick2_0beta_36_28,
    kick2_0beta_36_67,
    kick2_0_36_141,
    kick2_01_36_143,
    kick2_02_36_207,
    kick2_0x_37_92,
    kick2_04_37_175,
    kick2_0x_37_210,
    kick2_05_37_299,
    kick2_05_37_300,
    kick2_05_37_350,
    kick3_0beta_39_65,
    kick3_0_39_106,
    kick3_1_40_55,
    kick3_1_40_60,
    kick3_1_40_62,
    kick3_1_40_63,
    kick3_1_40_68,
    kick3_1_40_70,
    kick3_5_40_71,
    kick3_5_44_1,
    cdtvExtended1_0_34_1001,
    cdtvExtended2_7_37_201,
    cdtvExtended2_30_37_201,
    cd32Extended3_1_40_60,
    kick3_2beta_43_1,
    kick3_x_45_57,
    kick3_x_45_61,
    kick3_1_40_72,
    kick3_x_45_62,
    kick3_x_45_64,
    kick3_x_44_72,
    kick3_1_4_46_143,
    kick3_2_47_96,
    cdtvExtended2_35_37_201,
    cdtvExtended3_2_37_202,
    kick3_x_45_66,
    kick3_2_47_102,
    kick3_1_40_69,
    kick3_1beta_40_3,
    kick3_1beta_40_9,
};

inline constexpr std::size_t catalogueRowCount = 50;
// Not a row: a 1 MB image whose key matches no row goes on under this index as a custom Kickstart.
inline constexpr unsigned unknownRomIndex = catalogueRowCount;
inline constexpr std::string_view unknownVersionLabel = "unknown version";

// The catalogueRowCount rows, indexed from 0; constant for the life of the program.
std::span<const CatalogueEntry> kickstartCatalogue();

// The first row whose key equals the 8 bytes given, or unknownRomIndex.
unsigned lookupRomIndex(Bytes key);

// A copy of row romIndex; for unknownRomIndex the entry that carries only "unknown version".
CatalogueEntry catalogueEntry(unsigned romIndex);

}  // namespace vindle
