// SPDX-License-Identifier: MIT
#include "analysis/catalogue.h"

#include <algorithm>
#include <iterator>

namespace vindle {

namespace {

// The known Kickstart releases, recognised by image bytes 12 to 19. Cells left empty (or 0) belong
// to rows whose key stands for several variants; the variant identification fills them in the
// analysis's own copy, never here.
// clang-format off
constexpr CatalogueEntry catalogueRows[] = {
    /*  0 */ {.key = {0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x1B, 0x00, 0x06}, .versionLabel = "0.7", .model = "1000 NTSC", .year = 1985, .expectedModules = 23},
    /*  1 */ {.key = {0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x01, 0x00, 0x02}, .versionLabel = "1.0", .model = "1000 NTSC", .year = 1985, .expectedModules = 22},
    /*  2 */ {.key = {0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x1F, 0x00, 0x22}, .versionLabel = "1.1 (31.34)", .expectedModules = 22},
    /*  3 */ {.key = {0x00, 0x21, 0x00, 0xA6, 0x00, 0x21, 0x00, 0xBD}, .versionLabel = "1.2 (33.166)", .model = "1000", .year = 1986, .expectedModules = 23},
    /*  4 */ {.key = {0x00, 0x21, 0x00, 0xB4, 0x00, 0x21, 0x00, 0xC0}, .versionLabel = "1.2 (33.180)", .model = "500/1000/2000"},
    /*  5 */ {.key = {0x00, 0x22, 0x00, 0x05, 0x00, 0x22, 0x00, 0x02}, .versionLabel = "1.3 (34.5)"},
    /*  6 */ {.key = {0x00, 0x24, 0x00, 0x0F, 0x00, 0x24, 0x00, 0x12}, .versionLabel = "1.4 alpha 15 (36.15)", .model = "3000", .year = 1989, .expectedModules = 23},
    /*  7 */ {.key = {0x00, 0x24, 0x00, 0x10, 0x00, 0x24, 0x00, 0x54}, .versionLabel = "1.4 beta (36.16)", .model = "3000", .year = 1990, .expectedModules = 44},
    /*  8 */ {.key = {0x00, 0x24, 0x00, 0x02, 0x00, 0x24, 0x00, 0x3B}, .versionLabel = "1.4 alpha 18 (36.20)", .model = "3000", .year = 1989, .expectedModules = 38},
    /*  9 */ {.key = {0x00, 0x24, 0x00, 0x1C, 0x00, 0x24, 0x00, 0x58}, .versionLabel = "2.0 beta (36.28)", .model = "3000", .year = 1990, .expectedModules = 40},
    /* 10 */ {.key = {0x00, 0x24, 0x00, 0x43, 0x00, 0x24, 0x03, 0xF2}, .versionLabel = "2.0 beta (36.67)", .model = "3000", .year = 1990, .expectedModules = 40},
    /* 11 */ {.key = {0x00, 0x24, 0x00, 0x8D, 0x00, 0x24, 0x03, 0xE8}, .versionLabel = "2.0 (36.141)", .model = "3000", .year = 1990, .expectedModules = 39},
    /* 12 */ {.key = {0x00, 0x24, 0x00, 0x8F, 0x00, 0x24, 0x03, 0xE8}, .versionLabel = "2.01 (36.143)", .model = "3000", .year = 1990, .expectedModules = 41},
    /* 13 */ {.key = {0x00, 0x24, 0x00, 0xCF, 0x00, 0x24, 0x00, 0x8E}, .versionLabel = "2.02 (36.207)", .model = "3000", .year = 1990, .expectedModules = 41},
    /* 14 */ {.key = {0x00, 0x25, 0x00, 0x5C, 0x00, 0x25, 0x00, 0x32}, .versionLabel = "2.0x (37.92)", .model = "3000", .year = 1991, .expectedModules = 40},
    /* 15 */ {.key = {0x00, 0x25, 0x00, 0xAF, 0x00, 0x25, 0x00, 0x84}, .year = 1991},
    /* 16 */ {.key = {0x00, 0x25, 0x00, 0xD2, 0x00, 0x25, 0x00, 0x97}, .model = "600/2500/3000", .year = 1991, .expectedModules = 43},
    /* 17 */ {.key = {0x00, 0x25, 0x01, 0x2B, 0x00, 0x25, 0x00, 0x97}, .versionLabel = "2.05 (37.299)", .model = "600", .year = 1991, .expectedModules = 42},
    /* 18 */ {.key = {0x00, 0x25, 0x01, 0x2C, 0x00, 0x25, 0x00, 0x97}, .versionLabel = "2.05 (37.300)", .model = "600(HD)", .year = 1991, .expectedModules = 43},
    /* 19 */ {.key = {0x00, 0x25, 0x01, 0x5E, 0x00, 0x25, 0x00, 0x98}, .versionLabel = "2.05 (37.350)", .model = "600(HD)", .year = 1992, .expectedModules = 43},
    /* 20 */ {.key = {0x00, 0x27, 0x00, 0x41, 0x00, 0x27, 0x00, 0x1B}, .versionLabel = "3.0 beta (39.65)", .model = "3000", .year = 1992, .expectedModules = 42},
    /* 21 */ {.key = {0x00, 0x27, 0x00, 0x6A, 0x00, 0x27, 0x00, 0x2F}, .versionLabel = "3.0 (39.106)", .year = 1992},
    /* 22 */ {.key = {0x00, 0x28, 0x00, 0x37, 0x00, 0x28, 0x00, 0x09}, .versionLabel = "3.1 (40.55)", .year = 1993, .expectedModules = 42},
    /* 23 */ {.key = {0x00, 0x28, 0x00, 0x3C, 0x00, 0x28, 0x00, 0x09}, .versionLabel = "3.1 (40.60)", .model = "CD32", .year = 1993, .expectedModules = 43},
    /* 24 */ {.key = {0x00, 0x28, 0x00, 0x3E, 0x00, 0x28, 0x00, 0x0A}, .year = 1993, .annotation = "(hack)"},
    /* 25 */ {.key = {0x00, 0x28, 0x00, 0x3F, 0x00, 0x28, 0x00, 0x0A}, .versionLabel = "3.1 (40.63)", .model = "500/600/2000", .year = 1993, .expectedModules = 43},
    /* 26 */ {.key = {0x00, 0x28, 0x00, 0x44, 0x00, 0x28, 0x00, 0x0A}, .year = 1993},
    /* 27 */ {.key = {0x00, 0x28, 0x00, 0x46, 0x00, 0x28, 0x00, 0x0A}, .year = 1994},
    /* 28 */ {.key = {0x00, 0x28, 0x00, 0x47, 0x00, 0x28, 0x00, 0x0A}, .versionLabel = "3.5 (40.71)", .model = "4000", .year = 1996, .annotation = "(hack)", .expectedModules = 42},
    /* 29 */ {.key = {0x00, 0x2C, 0x00, 0x01, 0x00, 0x2C, 0x00, 0x01}, .versionLabel = "3.5 (44.1)", .model = "1200/3000/4000", .year = 2001, .expectedModules = 44},
    /* 30 */ {.key = {0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x22, 0x03, 0xE9}, .versionLabel = "CDTV extended 1.0 (34.1001)", .model = "CDTV", .year = 1991, .expectedModules = 12, .noChecksum = true},
    /* 31 */ {.key = {0x00, 0x25, 0x03, 0xE7, 0x00, 0x25, 0x00, 0xC9}, .versionLabel = "CDTV extended 2.7 (37.201)", .model = "CDTV", .year = 1992, .expectedModules = 13, .noChecksum = true},
    /* 32 */ {.key = {0x00, 0x02, 0x00, 0x1E, 0x00, 0x25, 0x00, 0xC9}, .year = 1992, .expectedModules = 14},
    /* 33 */ {.key = {0x00, 0x28, 0x00, 0x3C, 0x4A, 0xFC, 0x00, 0xE0}, .versionLabel = "CD32 extended 3.1 (40.60)", .model = "CD32", .year = 1993, .expectedModules = 17},
    /* 34 */ {.key = {0x00, 0x2B, 0x00, 0x01, 0x00, 0x2B, 0x00, 0x04}, .versionLabel = "3.2 beta (43.1)", .model = "Walker (prototype)", .year = 1996, .expectedModules = 41},
    /* 35 */ {.key = {0x00, 0x2D, 0x00, 0x39, 0x00, 0x2D, 0x00, 0x14}, .versionLabel = "3.x (45.57)", .model = "4000T", .year = 2004, .annotation = "(Cloanto)", .expectedModules = 41},
    /* 36 */ {.key = {0x00, 0x2D, 0x00, 0x3D, 0x00, 0x2D, 0x00, 0x14}, .versionLabel = "3.x (45.61)", .year = 2014, .annotation = "(Cloanto)"},
    /* 37 */ {.key = {0x00, 0x28, 0x00, 0x48, 0x00, 0x28, 0x00, 0x0C}, .versionLabel = "3.1 (40.72)", .year = 2016, .annotation = "(Hyperion)"},
    /* 38 */ {.key = {0x00, 0x2D, 0x00, 0x3E, 0x00, 0x2D, 0x00, 0x15}, .versionLabel = "3.x (45.62)", .year = 2014, .annotation = "(Cloanto)"},
    /* 39 */ {.key = {0x00, 0x2D, 0x00, 0x40, 0x00, 0x2D, 0x00, 0x17}, .versionLabel = "3.x (45.64)", .year = 2016, .annotation = "(Cloanto)"},
    /* 40 */ {.key = {0x00, 0x2C, 0x00, 0x48, 0x00, 0x2C, 0x00, 0x0C}, .versionLabel = "3.x (44.72)", .model = "Vampire 600 v2", .year = 2017, .expectedModules = 43},
    /* 41 */ {.key = {0x00, 0x2E, 0x00, 0x8F, 0x00, 0x2E, 0x00, 0x2D}, .year = 2018, .annotation = "(Hyperion)"},
    /* 42 */ {.key = {0x00, 0x2F, 0x00, 0x60, 0x00, 0x2F, 0x00, 0x07}, .versionLabel = "3.2 (47.96)", .year = 2021, .annotation = "(Hyperion)"},
    /* 43 */ {.key = {0x00, 0x02, 0x00, 0x23, 0x00, 0x25, 0x00, 0xC9}, .versionLabel = "CDTV extended 2.35 (37.201)", .model = "CDTV", .year = 2021, .annotation = "(Brassmoth)", .expectedModules = 14},
    /* 44 */ {.key = {0x00, 0x71, 0x00, 0x01, 0x00, 0x25, 0x00, 0xC9}, .versionLabel = "CDTV extended 3.2 (37.202)", .model = "CDTV", .year = 2021, .annotation = "(Hyperion)", .expectedModules = 13, .noChecksum = true},
    /* 45 */ {.key = {0x00, 0x2D, 0x00, 0x42, 0x00, 0x2D, 0x00, 0x19}, .versionLabel = "3.x (45.66)", .year = 2017, .annotation = "(Cloanto)"},
    /* 46 */ {.key = {0x00, 0x2F, 0x00, 0x66, 0x00, 0x2F, 0x00, 0x08}, .versionLabel = "3.2 (47.102)", .year = 2021, .annotation = "(Hyperion)"},
    /* 47 */ {.key = {0x00, 0x28, 0x00, 0x45, 0x00, 0x28, 0x00, 0x0A}, .versionLabel = "3.1 (40.69)", .model = "1200", .year = 1993, .annotation = "(hack Quarnel)", .expectedModules = 43},
    /* 48 */ {.key = {0x00, 0x28, 0x00, 0x03, 0x00, 0x28, 0x00, 0x02}, .versionLabel = "3.1 beta (40.3)", .year = 1993},
    /* 49 */ {.key = {0x00, 0x28, 0x00, 0x09, 0x00, 0x28, 0x00, 0x06}, .versionLabel = "3.1 beta (40.9)", .model = "4000", .year = 1993, .expectedModules = 42},
};
// clang-format on

// The lookup takes the first equal key; with distinct keys the row order cannot change which
// release an image is taken for.
constexpr bool allKeysDistinct() {
    // The walk takes each pair of rows once: 50 rows give 50 * 49 / 2 = 1225 comparisons. Only a
    // static_assert calls this function, so the compiler does the work and a running program pays
    // nothing for it.
    for (auto first = std::begin(catalogueRows); first != std::end(catalogueRows); ++first) {
        // Starting one past first keeps a row from being compared with itself, which would report
        // a duplicate for every table. For the last row second starts at the end, so the inner
        // loop is empty.
        for (auto second = first + 1; second != std::end(catalogueRows); ++second) {
            // All eight bytes take part in the comparison, and they have to. Rows 23 and 33 both
            // begin 0x00, 0x28, 0x00, 0x3C and part only at the fifth byte, 0x00 against 0x4A;
            // rows 0, 1, 2 and 30 share four leading 0xFF bytes and are told apart by the second
            // half alone.
            if (first->key == second->key) return false;
        }
    }
    return true;
}

// Each named row with its release: its version label, or for a row whose label its variants
// supply, the version and revision its key begins with.
struct RowName {
    // The enumerator from the header, whose value must equal both this entry's position in
    // rowNames and the position of its release in catalogueRows.
    CatalogueRow row;
    // Also selects the kind of check: a label that is present is compared with the row's label,
    // while an empty one sends everyNameIsItsRow to the two numbers below.
    std::string_view versionLabel;
    // Compared with key bytes 0 and 1 read as a big-endian number. For kick2_04_37_175 the bytes
    // 0x00, 0x25 give 37. An entry with a label leaves this at 0 and it is not looked at.
    std::uint16_t version = 0;
    // Compared with key bytes 2 and 3 in the same way: 0x00, 0xAF gives 175 for kick2_04_37_175.
    std::uint16_t revision = 0;
};

// clang-format off
constexpr RowName rowNames[] = {
    {kick0_7, "0.7"},
    {kick1_0, "1.0"},
    {kick1_1_31_34, "1.1 (31.34)"},
    {kick1_2_33_166, "1.2 (33.166)"},
    {kick1_2_33_180, "1.2 (33.180)"},
    {kick1_3_34_5, "1.3 (34.5)"},
    {kick1_4alpha15_36_15, "1.4 alpha 15 (36.15)"},
    {kick1_4beta_36_16, "1.4 beta (36.16)"},
    {kick1_4alpha18_36_20, "1.4 alpha 18 (36.20)"},
    {kick2_0beta_36_28, "2.0 beta (36.28)"},
    {kick2_0beta_36_67, "2.0 beta (36.67)"},
    {kick2_0_36_141, "2.0 (36.141)"},
    {kick2_01_36_143, "2.01 (36.143)"},
    {kick2_02_36_207, "2.02 (36.207)"},
    {kick2_0x_37_92, "2.0x (37.92)"},
    {kick2_04_37_175, {}, 37, 175},
    {kick2_0x_37_210, {}, 37, 210},
    {kick2_05_37_299, "2.05 (37.299)"},
    {kick2_05_37_300, "2.05 (37.300)"},
    {kick2_05_37_350, "2.05 (37.350)"},
    {kick3_0beta_39_65, "3.0 beta (39.65)"},
    {kick3_0_39_106, "3.0 (39.106)"},
    {kick3_1_40_55, "3.1 (40.55)"},
    {kick3_1_40_60, "3.1 (40.60)"},
    {kick3_1_40_62, {}, 40, 62},
    {kick3_1_40_63, "3.1 (40.63)"},
    {kick3_1_40_68, {}, 40, 68},
    {kick3_1_40_70, {}, 40, 70},
    {kick3_5_40_71, "3.5 (40.71)"},
    {kick3_5_44_1, "3.5 (44.1)"},
    {cdtvExtended1_0_34_1001, "CDTV extended 1.0 (34.1001)"},
    {cdtvExtended2_7_37_201, "CDTV extended 2.7 (37.201)"},
    {cdtvExtended2_30_37_201, {}, 2, 30},
    {cd32Extended3_1_40_60, "CD32 extended 3.1 (40.60)"},
    {kick3_2beta_43_1, "3.2 beta (43.1)"},
    {kick3_x_45_57, "3.x (45.57)"},
    {kick3_x_45_61, "3.x (45.61)"},
    {kick3_1_40_72, "3.1 (40.72)"},
    {kick3_x_45_62, "3.x (45.62)"},
    {kick3_x_45_64, "3.x (45.64)"},
    {kick3_x_44_72, "3.x (44.72)"},
    {kick3_1_4_46_143, {}, 46, 143},
    {kick3_2_47_96, "3.2 (47.96)"},
    {cdtvExtended2_35_37_201, "CDTV extended 2.35 (37.201)"},
    {cdtvExtended3_2_37_202, "CDTV extended 3.2 (37.202)"},
    {kick3_x_45_66, "3.x (45.66)"},
    {kick3_2_47_102, "3.2 (47.102)"},
    {kick3_1_40_69, "3.1 (40.69)"},
    {kick3_1beta_40_3, "3.1 beta (40.3)"},
    {kick3_1beta_40_9, "3.1 beta (40.9)"},
};
// clang-format on

// Every row has a name, in the catalogue's order, and each name is the row of its release.
constexpr bool everyNameIsItsRow() {
    // The sizes are compared first because the loop counts by rowNames but indexes catalogueRows.
    // A row added to one table without the other stops the build here.
    if (std::size(rowNames) != std::size(catalogueRows)) return false;
    for (std::size_t index = 0; index < std::size(rowNames); ++index) {
        const RowName& name = rowNames[index];
        // Position and enumerator must agree before the enumerator is used as an index. If two
        // names were swapped in the enum but not here, the first of them would fail at this line;
        // if they were swapped in both places, the label comparison below would catch it.
        if (name.row != index) return false;
        const CatalogueEntry& entry = catalogueRows[name.row];
        // A row that waits for its variants must have no label of its own, so filling in such a
        // label in catalogueRows means giving the same label in rowNames too. Row 32 shows the
        // other branch: its key begins 0x00, 0x02, 0x00, 0x1E, which reads as 2 and 30, the
        // numbers given for cdtvExtended2_30_37_201.
        const bool same = name.versionLabel.empty()
                              ? entry.versionLabel.empty() && be16(entry.key, 0) == name.version &&
                                    be16(entry.key, 2) == name.revision
                              : entry.versionLabel == name.versionLabel;
        if (!same) return false;
    }
    return true;
}

// The array takes its length from its initialisers, while lookupRomIndex and catalogueEntry trust
// the constant. A constant that is too large would let them read past the last row, and one that
// is too small would hide the last rows from the lookup.
static_assert(std::size(catalogueRows) == catalogueRowCount,
              "catalogueRowCount is the rows' count");
// The rules in other files pick their row by enumerator. Without this check a row inserted in the
// middle of the table would shift every later release onto its neighbour's rules and the code
// would still compile.
static_assert(everyNameIsItsRow(), "every row's name is the row of its release");
// With two equal keys the later row could not be reached through lookupRomIndex. Releases that
// share a key therefore share one row and are separated afterwards by their variant cases.
static_assert(allKeysDistinct(), "every catalogue key is distinct");

}  // namespace

// The span refers directly to the constant table, so nothing is copied and its elements cannot be
// changed through it. Rows that stand for several variants appear here with their cells still
// unfilled; variantEntries gives the completed ones.
std::span<const CatalogueEntry> kickstartCatalogue() {
    return catalogueRows;
}

// A linear search is enough for 50 rows. The result is an index and not an entry, so callers can
// compare it with the CatalogueRow names and pass it on to catalogueEntry.
unsigned lookupRomIndex(Bytes key) {
    // std::equal below is given no end for the second range, so it trusts that eight bytes can be
    // read from key. A shorter key leaves here as unknown; a longer one is judged by its first
    // eight bytes.
    if (key.size() < CatalogueKey{}.size()) return unknownRomIndex;
    for (unsigned index = 0; index < catalogueRowCount; ++index) {
        const CatalogueKey& rowKey = catalogueRows[index].key;
        // Index and enumerator are the same number: a key of 0x00, 0x28, 0x00, 0x3C, 0x00, 0x28,
        // 0x00, 0x09 returns 23, which is kick3_1_40_60.
        if (std::equal(rowKey.begin(), rowKey.end(), key.begin())) return index;
    }
    // This value is 50, one past the last row. It must not be used to index the table directly;
    // catalogueEntry accepts it.
    return unknownRomIndex;
}

// Returning by value is what lets the variant identification write into an entry while the table
// stays constant. The copy is cheap, and its text stays valid, because the string views point to
// string literals that live as long as the program.
CatalogueEntry catalogueEntry(unsigned romIndex) {
    // The bound covers every index from 50 upwards, not just unknownRomIndex, so no argument can
    // read outside the table.
    if (romIndex < catalogueRowCount) return catalogueRows[romIndex];
    // The other cells keep their defaults: a zero key, no model, year 0, 0 expected modules and
    // noChecksum false.
    return CatalogueEntry{.versionLabel = unknownVersionLabel};
}

}  // namespace vindle
