// SPDX-License-Identifier: MIT
#include "identity/known_dumps.h"

#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <string>
#include <tuple>
#include <vector>

#include "identity/hashes.h"
#include "identity/stored_checksums.h"
#include "tests/support/image_builder.h"

namespace vindle {
namespace {

// Tests the built-in tables of known dumps and stored checksums, and the lookups that use them.
// The table tests walk each row and check it against itself and its neighbours: hash format,
// sizes, matching form and status, unique hashes and the wording of the description. The lookup
// tests mostly inject rows made from the hashes of a builder image, so the expected match is known
// exactly and is compared by the row's address. They settle when a CRC32 is enough, when a SHA-1
// must be computed, which list wins and how a known image with bytes after it is recognised.
bool isLowerHex(std::string_view text, std::size_t digits) {
    return text.size() == digits &&
           text.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

// Labels a row in failure output. A hash the row lacks leaves a gap in the label, so the
// description and form are there to tell such rows apart.
std::string describe(const KnownDump& dump) {
    return std::string(dump.description) + " (" + std::string(dumpFormName(dump.form)) + ", " +
           std::string(dump.crc32) + " " + std::string(dump.sha1) + ")";
}

// The words a description carries for its form, in the order the pattern puts them.
std::string formWords(DumpForm form) {
    // Forms without words of their own, such as Plain, Extension and Key, fall to the default. The
    // caller takes the empty text to mean that nothing has to follow the machines.
    switch (form) {
        case DumpForm::ByteSwapped:
            return ", byte-swapped";
        case DumpForm::HiHalf:
            return ", hi half";
        case DumpForm::LoHalf:
            return ", lo half";
        case DumpForm::HiHalfSwapped:
            return ", hi half, byte-swapped";
        case DumpForm::LoHalfSwapped:
            return ", lo half, byte-swapped";
        case DumpForm::EvenBytes:
            return ", even bytes";
        case DumpForm::OddBytes:
            return ", odd bytes";
        default:
            return {};
    }
}

TEST(KnownDumpTable, EveryRowHasWellFormedHashesSizesAndCounts) {
    ASSERT_FALSE(builtInDumps().empty());
    for (const KnownDump& dump : builtInDumps()) {
        SCOPED_TRACE(describe(dump));
        // Either hash may be missing but not both, since a row with neither could not be matched
        // to any file.
        EXPECT_TRUE(!dump.crc32.empty() || !dump.sha1.empty()) << "a row names its content";
        if (!dump.crc32.empty()) {
            EXPECT_TRUE(isLowerHex(dump.crc32, 8));
        }
        if (!dump.sha1.empty()) {
            EXPECT_TRUE(isLowerHex(dump.sha1, 40));
        }
        EXPECT_GE(dump.sources, 1u);
        EXPECT_LE(dump.sources, 4u);
        // Built-in rows leave the list name empty; rows read from a DAT file carry the name of
        // that DAT. The form is likewise known for each built-in row, while a DAT leaves it
        // Unknown.
        EXPECT_TRUE(dump.list.empty());
        EXPECT_NE(dump.form, DumpForm::Unknown);
        EXPECT_NE(dump.status, DumpStatus::BadDump) << "a mark of DAT files only";
        // A size of 0 means that the row gives none, so there is nothing to hold against its form.
        if (dump.size == 0) continue;
        switch (dump.form) {
            case DumpForm::Key:
                EXPECT_LT(dump.size, 4096u);
                break;
            case DumpForm::HiHalf:
            case DumpForm::LoHalf:
            case DumpForm::HiHalfSwapped:
            case DumpForm::LoHalfSwapped:
            case DumpForm::EvenBytes:
            case DumpForm::OddBytes:
                // A half or a single chip holds half of a 256 KB or 512 KB image: 0x40000 / 2 =
                // 0x20000 and 0x80000 / 2 = 0x40000.
                EXPECT_TRUE(dump.size == 0x20000 || dump.size == 0x40000);
                break;
            default:
                // Whole images, byte-swapped ones and extension ROMs among them, come in 256 KB,
                // 512 KB or 1 MB.
                EXPECT_TRUE(dump.size == 0x40000 || dump.size == 0x80000 || dump.size == 0x100000);
        }
    }
}

TEST(KnownDumpTable, FormsAndStatusesGoTogether) {
    for (const KnownDump& dump : builtInDumps()) {
        SCOPED_TRACE(describe(dump));
        // This holds both ways: a key form with another status fails, and so does a key status on
        // an image.
        EXPECT_EQ(dump.form == DumpForm::Key, dump.status == DumpStatus::KeyFile);
        // This one holds in one direction only: a plain or extension row may have any other
        // status, but a free replacement is not listed as a half or byte-swapped.
        if (dump.status == DumpStatus::FreeReplacement) {
            EXPECT_TRUE(dump.form == DumpForm::Plain || dump.form == DumpForm::Extension);
        }
    }
}

// A hash names one content: two rows with one hash are one content, and the table has each
// content once.
TEST(KnownDumpTable, NoHashIsGivenTwice) {
    // The maps keep the row next to its hash, so that a duplicate can be reported together with
    // the row that had the hash first.
    std::map<std::string_view, const KnownDump*> byCrc32;
    std::map<std::string_view, const KnownDump*> bySha1;
    for (const KnownDump& dump : builtInDumps()) {
        SCOPED_TRACE(describe(dump));
        // Rows without this hash are left out; otherwise the second of them would count as a
        // duplicate of the first under the empty text.
        if (!dump.crc32.empty()) {
            const auto [it, added] = byCrc32.emplace(dump.crc32, &dump);
            // On a duplicate, emplace leaves the map as it was and returns the entry already
            // there, so the message names the earlier row while the trace names the present one.
            EXPECT_TRUE(added) << "also " << describe(*it->second);
        }
        if (!dump.sha1.empty()) {
            const auto [it, added] = bySha1.emplace(dump.sha1, &dump);
            EXPECT_TRUE(added) << "also " << describe(*it->second);
        }
    }
}

// Every description in the one pattern: what it names, for which machines, in which form, with
// any remark, and last what is wrong with the dump.
TEST(KnownDumpTable, DescriptionsFollowThePattern) {
    // Three groups can hold the version: 3 for "Kickstart 3.1 (40.63)", 4 for a bare "Kickstart
    // 40.63", and 5 for "Extended ROM 40.60". An AROS title runs up to the first comma, so it
    // would swallow a following " for ..." and such a row cannot give a model.
    const std::regex title(
        R"(^(Kickstart( [0-9][0-9.x]*)? \((\d+\.\d+)\)|Kickstart (\d+\.\d+)|)"
        R"(Extended ROM( \d+\.\d+)?|AROS (extended )?ROM [^,]+|ROM key file for encrypted Kickstart images))");
    for (const KnownDump& dump : builtInDumps()) {
        SCOPED_TRACE(describe(dump));
        // The match holds iterators into this string, so the copy has to live as long as the match
        // is read.
        const std::string description(dump.description);
        std::smatch match;
        ASSERT_TRUE(std::regex_search(description, match, title)) << "no known title";
        // From here on the checks eat the description from the left: machines, bracketed remark,
        // form words. Each step relies on the one before having removed its part, so their order
        // is the pattern itself.
        std::string rest = match.suffix();
        // Group 5 includes the blank before the number, which substr(1) takes off: " 40.60"
        // becomes "40.60".
        const std::string version = match[3].matched   ? match[3].str()
                                    : match[4].matched ? match[4].str()
                                    : match[5].matched ? match[5].str().substr(1)
                                                       : std::string();
        // A title may show a version that the row leaves empty, but a version given in the row
        // must be the one in the title.
        if (!dump.version.empty()) {
            EXPECT_EQ(version, dump.version);
        }
        if (dump.form == DumpForm::Extension) {
            EXPECT_TRUE(description.starts_with("Extended ROM") ||
                        description.starts_with("AROS extended ROM"));
        } else if (dump.form != DumpForm::EvenBytes && dump.form != DumpForm::OddBytes) {
            // The two 8-bit chips hold extension ROMs; every other form is of a Kickstart.
            EXPECT_FALSE(description.starts_with("Extended ROM") ||
                         description.starts_with("AROS extended ROM"));
        }
        if (!dump.model.empty()) {
            const std::string machines = " for " + std::string(dump.model);
            ASSERT_TRUE(rest.starts_with(machines)) << "the machines follow the title";
            rest.erase(0, machines.size());
        } else {
            EXPECT_FALSE(rest.starts_with(" for "));
        }
        // The remark stands between the machines and the form, so " (CDTV OS 2.35), even bytes"
        // becomes ", even bytes". Without a closing bracket, find gives npos, npos + 1 wraps to 0
        // and nothing is erased; the check for a leading comma below then fails the row.
        if (rest.starts_with(" (")) rest.erase(0, rest.find(')') + 1);  // "(CDTV OS 2.35)"
        const std::string words = formWords(dump.form);
        if (!words.empty()) {
            ASSERT_TRUE(rest.starts_with(words)) << "the form follows the machines";
            rest.erase(0, words.size());
        }
        // The words that belong to the row's form are gone by now, so one that is still there
        // contradicts it. A HiHalf row described as ", hi half, byte-swapped" keeps ",
        // byte-swapped" and fails here.
        for (std::string_view other : {"hi half", "lo half", "byte-swapped", "even bytes",
                                       "odd bytes"}) {
            EXPECT_EQ(rest.find(other), std::string::npos) << "a form word out of place";
        }
        const bool marked = dump.status == DumpStatus::Overdump ||
                            dump.status == DumpStatus::Patched || dump.status == DumpStatus::Hacked;
        const std::string mark = ", " + std::string(dumpStatusName(dump.status));
        // Comparing the two booleans covers both mistakes: a marked status missing from the end of
        // the description, and a description ending in the name of a status that is not one of the
        // three.
        EXPECT_EQ(marked, rest.ends_with(mark)) << "what is wrong with a dump ends it";
        if (!rest.empty()) {
            EXPECT_TRUE(rest.starts_with(", ")) << "remarks are listed";
        }
        EXPECT_EQ(rest.find(",,"), std::string::npos);
        EXPECT_FALSE(description.ends_with(" ") || description.ends_with(","));
    }
}

TEST(KnownDumpTable, HalvesFindTheirPartnersAsTheTableNamesThem) {
    const DumpLookup lookup({builtInDumps()});
    std::size_t halves = 0;
    for (const KnownDump& dump : builtInDumps()) {
        // Only halves in normal byte order are walked; the byte-swapped halves are passed over.
        if (dump.form != DumpForm::HiHalf && dump.form != DumpForm::LoHalf) continue;
        SCOPED_TRACE(describe(dump));
        ++halves;
        const KnownDump* partner = lookup.otherHalf(dump);
        ASSERT_NE(partner, nullptr);
        EXPECT_NE(partner->form, dump.form);
        EXPECT_EQ(partner->version, dump.version);
        EXPECT_EQ(partner->model, dump.model);
        // Going back from the partner must lead to the same row, which rules out two halves
        // claiming one partner.
        EXPECT_EQ(lookup.otherHalf(*partner), &dump);
    }
    // Guards against a table without halves, where the loop would pass without having checked
    // anything.
    EXPECT_GT(halves, 0u);
}

TEST(StoredChecksumTable, EveryRowIsWellFormed) {
    ASSERT_FALSE(builtInStoredChecksums().empty());
    // The key has three parts, so the same checksum may appear again for another size, or once as
    // a stored word and once as a computed sum.
    std::map<std::tuple<std::uint64_t, std::uint32_t, bool>, const StoredChecksumRow*> seen;
    for (const StoredChecksumRow& row : builtInStoredChecksums()) {
        SCOPED_TRACE(std::string(row.description));
        EXPECT_TRUE(row.size == 0x40000 || row.size == 0x80000);
        if (!row.computed) {
            // The stored word lies 24 bytes before the end: offset 0x7FFE8 in a 512 KB ROM and
            // 0x3FFE8 in a 256 KB one. Computed rows have no such word to point at and are not
            // held to this.
            EXPECT_EQ(row.checksumOffset, row.size - 24) << "the stored word";
        }
        EXPECT_TRUE(row.form == DumpForm::Plain || row.form == DumpForm::Extension);
        EXPECT_EQ(row.form == DumpForm::Extension, row.description.starts_with("Extended ROM"));
        if (!row.model.empty()) {
            EXPECT_NE(row.description.find(" for " + std::string(row.model)), std::string::npos);
        }
        EXPECT_TRUE(seen.emplace(std::tuple(row.size, row.checksum, row.computed), &row).second)
            << "a checksum names one ROM";
    }
}

// Builder images stand for dumps: rows for them are injected, as a DAT file adds rows.
struct Rows {
    // The image must stay the first member: members are initialised in the order they are
    // declared, and both hashes below are taken from it.
    std::vector<std::uint8_t> image = testing::acceptedImage(0x80000, 7);
    std::string crc32 = crc32Hex(image);
    std::string sha1 = sha1Hex(image);
};

TEST(DumpLookup, FindsByTheHashesTheRowGives) {
    const Rows r;
    // Another content with the image's CRC32: a row whose SHA-1 is some other content's.
    const std::string otherSha1(40, 'a');
    // The field matchedBy counts only where a match is expected; the loop leaves a case before
    // comparing it when nothing was found.
    struct Case {
        const char* name;
        KnownDump row;
        bool found;
        DumpHash matchedBy;
        bool sha1Given = false;
        // The analysis accepted the content as this release.
        std::optional<std::string_view> acceptedAs = std::nullopt;
    };
    // In the cases with a SHA-1 alone, the row holds the image's true SHA-1. A miss there shows
    // that the lookup ruled the row out by size, release or form without hashing the image. When
    // the analysis accepted nothing, or the label carries no bracketed version, the release cannot
    // rule a row out and the hash is computed. Where a row gives both hashes the SHA-1 decides, so
    // an equal CRC32 does not save a row with a foreign SHA-1.
    const Case cases[] = {
        {"SHA-1 and CRC32", {0x80000, r.crc32, r.sha1, "40.63", DumpForm::Plain}, true,
         DumpHash::Sha1},
        {"SHA-1 alone, given by the caller", {0, {}, r.sha1, "40.63", DumpForm::Plain}, true,
         DumpHash::Sha1, true},
        {"SHA-1 alone, computed for a content the analysis did not accept",
         {0, {}, r.sha1, "40.63", DumpForm::Plain}, true, DumpHash::Sha1},
        {"SHA-1 alone, computed for an image of the row's release",
         {0x80000, {}, r.sha1, "40.63", DumpForm::Plain}, true, DumpHash::Sha1, false,
         "3.1 (40.63)"},
        {"SHA-1 alone, a row without a version: computed for an image of any release",
         {0x80000, {}, r.sha1, {}, DumpForm::Unknown}, true, DumpHash::Sha1, false,
         "3.1 (40.63)"},
        {"SHA-1 alone, computed for an image of a release whose label gives no version",
         {0x80000, {}, r.sha1, "27.3", DumpForm::Plain}, true, DumpHash::Sha1, false, "0.7"},
        {"SHA-1 alone, an extension ROM's row: computed for an image of an extension ROM",
         {0x80000, {}, r.sha1, {}, DumpForm::Extension}, true, DumpHash::Sha1, false,
         "CDTV extended 2.35 (37.201)"},
        {"SHA-1 alone, an extension ROM's row names the version the lists give, not the "
         "header's",
         {0x80000, {}, r.sha1, "1.0", DumpForm::Extension}, true, DumpHash::Sha1, false,
         "CDTV extended 1.0 (34.1001)"},
        {"SHA-1 alone, not computed for an image of another release",
         {0x80000, {}, r.sha1, "40.55", DumpForm::Plain}, false, DumpHash::Sha1, false,
         "3.1 (40.63)"},
        {"SHA-1 alone, not computed for an image of another size",
         {0x40000, {}, r.sha1, "40.63", DumpForm::Plain}, false, DumpHash::Sha1, false,
         "3.1 (40.63)"},
        {"SHA-1 alone, not computed for a Kickstart image when the row is an extension ROM's",
         {0x80000, {}, r.sha1, {}, DumpForm::Extension}, false, DumpHash::Sha1, false,
         "3.1 (40.63)"},
        {"SHA-1 alone, not computed for an accepted image when the row is a half's",
         {0x80000, {}, r.sha1, "40.63", DumpForm::HiHalfSwapped}, false, DumpHash::Sha1, false,
         "3.1 (40.63)"},
        {"CRC32 alone, no size", {0, r.crc32, {}, "40.63", DumpForm::Plain}, true,
         DumpHash::Crc32},
        {"CRC32 alone, its size", {0x80000, r.crc32, {}, "40.63", DumpForm::Plain}, true,
         DumpHash::Crc32},
        {"CRC32 alone, another size", {0x40000, r.crc32, {}, "40.63", DumpForm::Plain}, false,
         DumpHash::Crc32},
        {"CRC32 collision: the row's SHA-1 is another content's",
         {0x80000, r.crc32, otherSha1, "40.63", DumpForm::Plain}, false, DumpHash::Crc32},
        {"SHA-1 of a size the row does not give (the size is information)",
         {0x40000, {}, r.sha1, "40.63", DumpForm::Plain}, true, DumpHash::Sha1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const KnownDump rows[] = {c.row};
        const DumpLookup lookup({rows});
        LookupHints hints;
        // Left unset, the hint makes the lookup decide by itself whether computing the SHA-1 is
        // worth it; most cases are about that decision.
        if (c.sha1Given) hints.sha1 = r.sha1;
        hints.acceptedAs = c.acceptedAs;
        const std::optional<DumpMatch> match = lookup.find(r.image, hints);
        ASSERT_EQ(match.has_value(), c.found);
        if (!match) continue;
        EXPECT_EQ(match->dump, &rows[0]);
        EXPECT_EQ(match->matchedBy, c.matchedBy);
    }
}

TEST(DumpLookup, TheCrc32AloneClaimsOnlyFilesOfAnImageOrHalfSize) {
    const std::vector<std::uint8_t> bytes(1000, 0x4E);
    const std::string crc32 = crc32Hex(bytes);
    // The row gives no size and has the right CRC32, so the only thing against a match is the
    // file's own length of 1000 bytes, which is neither an image's nor a half's.
    const KnownDump rows[] = {{0, crc32, {}, "1.0", DumpForm::Plain}};
    EXPECT_FALSE(DumpLookup({rows}).find(bytes).has_value());
}

TEST(DumpLookup, TheSha1IsComputedOnlyForACrc32TheListsHave) {
    const Rows r;
    const KnownDump rows[] = {{0x80000, r.crc32, r.sha1, "40.63", DumpForm::Plain}};
    const DumpLookup lookup({rows});
    // A caller can ask this after the cheap CRC32 and skip the SHA-1 for files that no row could
    // match.
    EXPECT_TRUE(lookup.sha1Needed(r.crc32));
    EXPECT_FALSE(lookup.sha1Needed("00000000"));
    // Without the SHA-1 the row is not claimed; with it, it is.
    EXPECT_FALSE(lookup.findByHashes(r.image.size(), r.crc32, {}).has_value());
    EXPECT_TRUE(lookup.findByHashes(r.image.size(), r.crc32, r.sha1).has_value());
}

// The built-in table has rows that give a SHA-1 alone for plain images of catalogue releases
// (2.02, 3.1 (40.55), 3.x, 3.1.4): an accepted image of such a release gets its SHA-1, one of a
// release no such row names gets only its CRC32.
TEST(DumpLookup, AnAcceptedImageGetsItsSha1WhereABuiltInRowGivesOnlyThat) {
    const DumpLookup lookup({builtInDumps()});
    struct Case {
        std::uint64_t size;
        std::string_view release;
        bool needed;
    };
    // The release is compared by the version in brackets: "3.1 (40.55)" and "3.1 (40.63)" share
    // their release number but get different answers. "0.7" has no such version to compare, so a
    // row of its size cannot be excluded and the answer is yes.
    const Case cases[] = {
        {0x80000, "3.1 (40.55)", true},  {0x80000, "2.02 (36.207)", true},
        {0x80000, "3.x (45.64)", true},  {0x80000, "3.1 (40.63)", false},
        {0x40000, "1.2 (33.166)", false}, {0x100000, "3.1 (40.63)", false},
        {0x40000, "0.7", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.release);
        EXPECT_EQ(lookup.sha1OnlyRowMayBe(c.size, c.release), c.needed);
    }
    // Without an accepted release nothing narrows the rows down, so the SHA-1 has to be computed.
    EXPECT_TRUE(lookup.sha1OnlyRowMayBe(0x80000, std::nullopt));
}

TEST(DumpLookup, TheFirstListNamesAContentTwoListsKnow) {
    const Rows r;
    const KnownDump first[] = {{0x80000, r.crc32, r.sha1, "40.63", DumpForm::Plain,
                                {}, DumpStatus::Verified, "first", 1}};
    // This list knows the content twice, which also settles the order within a list: its first row
    // must win over "third".
    const KnownDump second[] = {{0x80000, r.crc32, r.sha1, "40.63", DumpForm::Plain,
                                 {}, DumpStatus::Listed, "second", 1, "a DAT"},
                                {0x80000, r.crc32, r.sha1, "40.63", DumpForm::Plain,
                                 {}, DumpStatus::Listed, "third", 1, "a DAT"}};
    EXPECT_EQ(DumpLookup({first, second}).find(r.image)->dump, &first[0]);
    // Only the order counts here, not the status: the Listed row wins over the Verified one
    // because its list comes first.
    EXPECT_EQ(DumpLookup({second, first}).find(r.image)->dump, &second[0]);
}

TEST(DumpLookup, AnOverdumpIsAKnownImageFollowedByMoreBytes) {
    const Rows r;
    const KnownDump rows[] = {{0x80000, r.crc32, r.sha1, "40.63", DumpForm::Plain}};
    const DumpLookup lookup({rows});
    // The second length makes the file 0x100000 bytes, itself the size of an image, so an overdump
    // cannot be told by an odd size alone.
    for (std::size_t more : {std::size_t{16}, std::size_t{0x80000}}) {
        SCOPED_TRACE(more);
        std::vector<std::uint8_t> file = r.image;
        file.resize(file.size() + more, 0xFF);
        EXPECT_FALSE(lookup.find(file).has_value());
        // The CRC32 of the image sizes' first parts, had on the way to the whole file's, find it
        // as the file's own bytes do.
        const Crc32WithPrefixes crcs = crc32WithPrefixes(file);
        EXPECT_EQ(crcs.whole, crc32Of(file));
        // Only image sizes shorter than the file are given. The two files have 0x80010 and
        // 0x100000 bytes, so both get the parts of 0x40000 and 0x80000; the third part needs a
        // file of more than 0x100000.
        ASSERT_EQ(crcs.prefixes.size(), file.size() > 0x100000 ? 3u : 2u);
        EXPECT_EQ(crcs.prefixes[0], crc32Of(Bytes(file).first(0x40000)));
        EXPECT_EQ(crcs.prefixes[1], crc32Of(Bytes(file).first(0x80000)));
        // The prefix CRCs only save work. With an empty span the function has to get them from the
        // file, and the result must be the same.
        for (const std::span<const std::uint32_t> prefixes :
             {std::span<const std::uint32_t>(), std::span<const std::uint32_t>(crcs.prefixes)}) {
            const std::optional<Overdump> overdump = findOverdump(lookup, file, prefixes);
            ASSERT_TRUE(overdump.has_value());
            EXPECT_EQ(overdump->image.dump, &rows[0]);
            // The size reported is that of the known image inside, not of the whole file, which
            // tells a caller where the extra bytes begin.
            EXPECT_EQ(overdump->imageSize, 0x80000u);
        }
    }
    // The image itself is no overdump, nor is a file whose first bytes are another content.
    EXPECT_FALSE(findOverdump(lookup, r.image).has_value());
    std::vector<std::uint8_t> changed = r.image;
    // One flipped bit in the image part changes the CRC32 of the 0x80000 prefix, so the row no
    // longer fits even though the file has the length of an overdump.
    changed[100] ^= 1;
    changed.resize(changed.size() + 16);
    EXPECT_FALSE(findOverdump(lookup, changed).has_value());
}

TEST(StoredChecksums, NameARomByTheWordStoredInIt) {
    const std::vector<std::uint8_t> image = testing::acceptedImage(0x80000, 3);
    // For this image the word is read at 0x80000 - 24 = 0x7FFE8, the offset given in the 512 KB
    // rows below.
    const std::uint32_t stored = be32(image, image.size() - 24);
    // The two decoys come first and each fails in one point: the first has the right word for a
    // 256 KB ROM, the second the right size with a word that is one too high. A search that
    // checked only one of the two would stop too early.
    const StoredChecksumRow rows[] = {
        {0x40000, stored, false, 0x3ffe8, 0xfc0000, "34.5", DumpForm::Plain, "", "smaller", 1},
        {0x80000, stored + 1, false, 0x7ffe8, 0xf80000, "40.63", DumpForm::Plain, "", "other", 1},
        {0x80000, stored, false, 0x7ffe8, 0xf80000, "40.63", DumpForm::Plain, "", "this", 1},
    };
    const StoredChecksumRow* row = findByStoredChecksum(rows, image);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->description, "this");
    // A computed row is found by the ROM sum of the whole image.
    const StoredChecksumRow computed[] = {
        {0x80000, testing::onesComplementSum(image, 0, image.size()), true, 0, 0xe00000, "45.10", DumpForm::Extension, "",
         "sum", 1}};
    // This row's sum runs over all bytes of the image, the stored word included, so its offset of
    // 0 is not where a word is read.
    EXPECT_EQ(findByStoredChecksum(computed, image), &computed[0]);
    // With the fitting row cut off, only the two decoys remain and the search must end in null
    // instead of the nearest row.
    EXPECT_EQ(findByStoredChecksum(std::span(rows).first(2), image), nullptr);
}

}  // namespace
}  // namespace vindle
