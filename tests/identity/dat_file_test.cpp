// SPDX-License-Identifier: MIT
#include "identity/dat_file.h"

#include <gtest/gtest.h>

#include <string>

#include "identity/hashes.h"
#include "tests/support/image_builder.h"

namespace vindle {
namespace {

// Feeds DAT texts built in memory to the parser and checks both outcomes: the rows, names and
// counts of a good file, and the exact failure text of a bad one. The first test carries its rows
// on into a DumpLookup, so a dump listed in a DAT is followed from XML to a match on an image's
// bytes. The refusal cases share one table and one loop, and most wrap their rom element in the
// small document built here. The last test asks for a path instead of giving a text.
std::string datWith(const std::string& games, const std::string& header = "Kickstart dumps") {
    return "<?xml version=\"1.0\"?>\n<datafile>\n  <header>\n    <name>" + header +
           "</name>\n  </header>\n" + games + "</datafile>\n";
}

TEST(DatFile, RomsBecomeRowsNamedByTheDat) {
    const std::vector<std::uint8_t> image = testing::acceptedImage(0x80000, 2);
    const std::string crc = crc32Hex(image);
    const std::string sha1 = sha1Hex(image);
    // The DAT gives the SHA-1 in capitals while the image's own hash is in lower case, so the
    // comparison with rows[0].sha1 holds only if the parser folds the case.
    std::string upperSha1 = sha1;
    for (char& c : upperSha1)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const std::string text = datWith(
        "  <game name=\"Kickstart 3.1\">\n"
        "    <rom name=\"kick31.rom\" size=\"524288\" crc=\"" + crc + "\" sha1=\"" + upperSha1 +
        "\"/>\n"
        "    <rom name=\"bad.rom\" size=\"524288\" crc=\"12345678\" status=\"baddump\"/>\n"
        "    <rom name=\"missing.rom\" size=\"524288\" crc=\"87654321\" status=\"nodump\"/>\n"
        "  </game>\n"
        "  <machine name=\"other\"><rom name=\"v.rom\" sha1=\"" + std::string(40, 'b') +
        "\" status=\"verified\"/></machine>\n");
    Outcome<DatFile> dat = parseDatFile("kick.dat", text);
    ASSERT_TRUE(dat.succeeded()) << dat.failureText();
    EXPECT_EQ(dat.value().name(), "Kickstart dumps");
    // A nodump entry is counted here and gives no row: four rom elements go in, one is counted,
    // and three rows remain, the last of them from the machine element, which is read like a game.
    EXPECT_EQ(dat.value().noDumps(), 1u);
    // Moved, as a program keeps it: the rows still read.
    const DatFile kept = std::move(dat).value();
    const std::span<const KnownDump> rows = kept.dumps();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].description, "kick31.rom");
    EXPECT_EQ(rows[0].list, "Kickstart dumps");
    EXPECT_EQ(rows[0].sha1, sha1) << "hashes in lower case";
    EXPECT_EQ(rows[0].size, 0x80000u);
    EXPECT_EQ(rows[0].status, DumpStatus::Listed);
    // The rom element says nothing about byte order or halves, so the row's form stays Unknown
    // instead of being taken for a plain image.
    EXPECT_EQ(rows[0].form, DumpForm::Unknown);
    EXPECT_EQ(rows[1].status, DumpStatus::BadDump);
    EXPECT_EQ(rows[2].status, DumpStatus::Verified);

    const DumpLookup lookup({rows});
    const std::optional<DumpMatch> match = lookup.find(image);
    ASSERT_TRUE(match.has_value());
    // The match points at the very row in the list handed to the lookup, not at a copy, so the
    // DatFile that owns the rows has to outlive the match.
    EXPECT_EQ(match->dump, &rows[0]);
}

TEST(DatFile, AHeaderWithoutNameIsNamedByTheFile) {
    const Outcome<DatFile> dat =
        parseDatFile("lists/mine.dat", "<datafile><game name=\"g\"><rom name=\"r\" crc=\"0000000a\"/>"
                                       "</game></datafile>");
    ASSERT_TRUE(dat.succeeded()) << dat.failureText();
    // Only the last part of the path becomes the name; the folder "lists/" is dropped.
    EXPECT_EQ(dat.value().name(), "mine.dat");
}

// Malformed and hostile files: refused whole, with the file and the line that is wrong.
TEST(DatFile, BadFilesAreRefusedNamingFileAndLine) {
    std::string deep;
    for (int k = 0; k < 100000; ++k)
        deep += "<g>";
    std::string deepClose;
    for (int k = 0; k < 100000; ++k)
        deepClose += "</g>";
    const std::string laughs =
        "<?xml version=\"1.0\"?>\n"
        "<!DOCTYPE datafile [\n"
        "  <!ENTITY lol \"lol\">\n"
        "  <!ENTITY lol2 \"&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;\">\n"
        "]>\n"
        "<datafile><header><name>&lol2;</name></header></datafile>\n";
    struct Case {
        const char* name;
        std::string text;
        std::string failure;
    };
    // Each wrong value misses its rule in one way: 40 letters g have the right length but are no
    // hex, 33 letters a are hex but one digit too long. The oversized text is one byte past the
    // limit, and its failure names no line.
    const Case cases[] = {
        {"not XML", "<datafile>\n<game name=\"x\">\n</datafile>\n",
         "x.dat:3: not well-formed XML: Start-end tags mismatch"},
        {"entity declarations", laughs,
         "x.dat:2: the document type declares entities, which a DAT file has no use for; it is "
         "not read"},
        {"nested too deep", "<datafile>\n" + deep + deepClose + "</datafile>",
         "x.dat:2: elements nested more than 32 deep, which no DAT file has"},
        {"not a datafile", "<?xml version=\"1.0\"?>\n<html></html>",
         "x.dat:2: the document is a \"html\", not a \"datafile\""},
        {"a CRC32 of 7 digits",
         datWith("  <game name=\"g\">\n    <rom name=\"r\" crc=\"1234567\"/>\n  </game>\n"),
         "x.dat:7: rom \"r\": the crc \"1234567\" is not 8 hexadecimal digits"},
        {"a SHA-1 that is no hex",
         datWith("<game name=\"g\"><rom name=\"r\" sha1=\"" + std::string(40, 'g') +
                 "\"/></game>\n"),
         "x.dat:6: rom \"r\": the sha1 \"" + std::string(40, 'g') +
             "\" is not 40 hexadecimal digits"},
        {"an MD5 too long",
         datWith("<game name=\"g\"><rom name=\"r\" md5=\"" + std::string(33, 'a') +
                 "\" crc=\"12345678\"/></game>\n"),
         "x.dat:6: rom \"r\": the md5 \"" + std::string(33, 'a') +
             "\" is not 32 hexadecimal digits"},
        {"a size that is no number",
         datWith("<game name=\"g\"><rom name=\"r\" size=\"-1\" crc=\"12345678\"/></game>\n"),
         "x.dat:6: rom \"r\": the size \"-1\" is no number of bytes"},
        {"a status no DAT gives",
         datWith("<game name=\"g\"><rom name=\"r\" crc=\"12345678\" status=\"fine\"/></game>\n"),
         "x.dat:6: rom \"r\": the status \"fine\" is none of good, baddump, nodump and verified"},
        {"too large", std::string(maxDatFileSize + 1, ' '),
         "x.dat: larger than 64 MB, which no DAT file is"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome<DatFile> dat = parseDatFile("x.dat", c.text);
        ASSERT_FALSE(dat.succeeded());
        // The whole text is compared, so rewording a message in the parser means changing it here
        // too.
        EXPECT_EQ(dat.failureText(), c.failure);
    }
}

TEST(DatFile, AFileThatCannotBeReadIsNamed) {
    const Outcome<DatFile> dat = readDatFile(testing::tempPath("none.dat"));
    ASSERT_FALSE(dat.succeeded());
    EXPECT_EQ(dat.failureText(), testing::tempPath("none.dat") + ": no DAT file can be read there");
}

}  // namespace
}  // namespace vindle
