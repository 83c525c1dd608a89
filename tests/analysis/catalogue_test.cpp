// SPDX-License-Identifier: MIT
#include "analysis/catalogue.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <ostream>
#include <vector>

#include "tests/support/catalogue_keys.h"
#include "tests/support/catalogue_printer.h"

namespace vindle {

namespace {

using testing::catalogueKeys;

// Pins the key lookup and the row access of the Kickstart catalogue against data kept apart from
// it. The lookup tests go from an eight-byte key to a row index through lookupRomIndex, with known
// keys, near misses and input that is too short. The row tests go the other way, from an index to
// an entry through catalogueEntry, and compare it with kickstartCatalogue() or with cells written
// out here. Row numbers appear as literals, so moving or inserting a row in the catalogue means
// changing them here as well.
TEST(CatalogueTest, EveryKnownKeyFindsItsOwnRow) {
    const auto rows = kickstartCatalogue();
    // Has to stop the test on a mismatch: the loop below indexes rows up to catalogueRowCount and
    // would run past a shorter table.
    ASSERT_EQ(rows.size(), catalogueRowCount);
    for (unsigned row = 0; row < catalogueRowCount; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(rows[row].key, catalogueKeys[row]);
        // Two rows with the same key would fail here as well, since one key can give only one
        // index.
        EXPECT_EQ(lookupRomIndex(catalogueKeys[row]), row);
    }
}

// Rows 23 and 33 share their first four key bytes; all eight decide.
TEST(CatalogueTest, KeysThatShareAPrefixAreToldApart) {
    // Both keys begin 00 28 00 3C and first differ at byte 4, 0x4A against 0x00, so a lookup by
    // version and revision alone would mix them up.
    const CatalogueKey cd32Extended = {0x00, 0x28, 0x00, 0x3C, 0x4A, 0xFC, 0x00, 0xE0};
    const CatalogueKey release3_1 = {0x00, 0x28, 0x00, 0x3C, 0x00, 0x28, 0x00, 0x09};
    EXPECT_EQ(lookupRomIndex(cd32Extended), 33u);
    EXPECT_EQ(catalogueEntry(33).versionLabel, "CD32 extended 3.1 (40.60)");
    EXPECT_EQ(lookupRomIndex(release3_1), 23u);
    EXPECT_EQ(catalogueEntry(23).versionLabel, "3.1 (40.60)");
}

TEST(CatalogueTest, UnknownKeysGiveTheUnknownIndex) {
    // The changes sit at both ends of the key, so a comparison that leaves out the first or the
    // last byte would still report row 25.
    const std::vector<CatalogueKey> unknownKeys = {
        {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
        {0x00, 0x28, 0x00, 0x3F, 0x00, 0x28, 0x00, 0x0B},  // row 25 with its last byte changed
        {0x01, 0x28, 0x00, 0x3F, 0x00, 0x28, 0x00, 0x0A},  // row 25 with its first byte changed
    };
    for (const CatalogueKey& key : unknownKeys) {
        EXPECT_EQ(lookupRomIndex(key), unknownRomIndex);
    }
}

TEST(CatalogueTest, FewerThanEightBytesMatchNoRow) {
    // These seven bytes agree with row 25 as far as they go and lack only its final 0x0A, so a
    // lookup that compares just the bytes it is given would wrongly match.
    const std::array<std::uint8_t, 7> truncatedRow25 = {0x00, 0x28, 0x00, 0x3F, 0x00, 0x28, 0x00};
    EXPECT_EQ(lookupRomIndex(truncatedRow25), unknownRomIndex);
    EXPECT_EQ(lookupRomIndex(Bytes{}), unknownRomIndex);
}

TEST(CatalogueTest, UnknownIndexCarriesOnlyItsLabel) {
    // Members not named in the initializer take their defaults, so the comparison also fails if
    // the unknown entry carries a model, a year or a module count.
    EXPECT_EQ(catalogueEntry(unknownRomIndex), CatalogueEntry{.versionLabel = "unknown version"});
}

TEST(CatalogueTest, EntryIsACopyOfTheStoredRow) {
    const auto rows = kickstartCatalogue();
    for (unsigned row = 0; row < catalogueRowCount; ++row) {
        EXPECT_EQ(catalogueEntry(row), rows[row]) << "row " << row;
    }
}

// Stored rows as the catalogue lists them: complete ones, ones that the variant identification
// completes (empty cells stay empty in the stored row), and the three extended ROMs that carry no
// valid ROM checksum.
struct StoredRow {
    unsigned row;
    // Written without its key, which the test body fills in from catalogueKeys.
    CatalogueEntry entry;
};

class StoredRowTest : public ::testing::TestWithParam<StoredRow> {};

TEST_P(StoredRowTest, HoldsTheListedCells) {
    // A copy, because the parameter is const and still needs its key.
    CatalogueEntry expected = GetParam().entry;
    expected.key = catalogueKeys[GetParam().row];
    EXPECT_EQ(catalogueEntry(GetParam().row), expected);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Catalogue, StoredRowTest, ::testing::Values(
    StoredRow{0,  {.versionLabel = "0.7", .model = "1000 NTSC", .year = 1985, .expectedModules = 23}},
    StoredRow{4,  {.versionLabel = "1.2 (33.180)", .model = "500/1000/2000"}},
    StoredRow{15, {.year = 1991}},
    StoredRow{24, {.year = 1993, .annotation = "(hack)"}},
    StoredRow{25, {.versionLabel = "3.1 (40.63)", .model = "500/600/2000", .year = 1993, .expectedModules = 43}},
    StoredRow{28, {.versionLabel = "3.5 (40.71)", .model = "4000", .year = 1996, .annotation = "(hack)", .expectedModules = 42}},
    StoredRow{30, {.versionLabel = "CDTV extended 1.0 (34.1001)", .model = "CDTV", .year = 1991, .expectedModules = 12, .noChecksum = true}},
    StoredRow{31, {.versionLabel = "CDTV extended 2.7 (37.201)", .model = "CDTV", .year = 1992, .expectedModules = 13, .noChecksum = true}},
    StoredRow{33, {.versionLabel = "CD32 extended 3.1 (40.60)", .model = "CD32", .year = 1993, .expectedModules = 17}},
    StoredRow{41, {.year = 2018, .annotation = "(Hyperion)"}},
    StoredRow{43, {.versionLabel = "CDTV extended 2.35 (37.201)", .model = "CDTV", .year = 2021, .annotation = "(Brassmoth)", .expectedModules = 14}},
    StoredRow{44, {.versionLabel = "CDTV extended 3.2 (37.202)", .model = "CDTV", .year = 2021, .annotation = "(Hyperion)", .expectedModules = 13, .noChecksum = true}},
    StoredRow{47, {.versionLabel = "3.1 (40.69)", .model = "1200", .year = 1993, .annotation = "(hack Quarnel)", .expectedModules = 43}},
    StoredRow{49, {.versionLabel = "3.1 beta (40.9)", .model = "4000", .year = 1993, .expectedModules = 42}}),
    [](const ::testing::TestParamInfo<StoredRow>& info) { return "Row" + std::to_string(info.param.row); });
// clang-format on

TEST(CatalogueTest, OnlyThreeExtendedRomsCarryNoChecksum) {
    std::vector<unsigned> rowsWithoutChecksum;
    for (unsigned row = 0; row < catalogueRowCount; ++row) {
        if (catalogueEntry(row).noChecksum) {
            rowsWithoutChecksum.push_back(row);
        }
    }
    // The loop collects the rows in ascending order, so comparing the whole list catches a missing
    // row as well as an extra one.
    EXPECT_EQ(rowsWithoutChecksum, (std::vector<unsigned>{30, 31, 44}));
}

}  // namespace
}  // namespace vindle
