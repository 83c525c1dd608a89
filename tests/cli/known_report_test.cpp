// SPDX-License-Identifier: MIT
// What vindle-check says of a known dump: the clause at the end of the default line, the "known"
// member of --json and the exit status of --require-known. The lists are injected with rows for
// the builder's images, which no real list knows.
#include "cli/known_report.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli/check_run.h"
#include "forms/byte_swap.h"
#include "forms/combined.h"
#include "forms/encrypted.h"
#include "forms/split.h"
#include "identity/hashes.h"
#include "tests/support/catalogue_keys.h"
#include "tests/support/image_builder.h"

namespace vindle::cli {
namespace {

using testing::ChecksumFix;
using testing::ImageBuilder;
using Json = nlohmann::ordered_json;

// Builds lists that own their rows. The rows are moved into the shared object before the lookup is
// made from them, so the lookup is given the rows that live as long as the returned pointer and
// not the parameter, which ends with the call. The shared_ptr still destroys the object as an
// Owned after the conversion to its base, so the rows are freed with it.
std::shared_ptr<const KnownLists> listsOf(std::vector<KnownDump> rows) {
    struct Owned : KnownLists {
        std::vector<KnownDump> rows;
    };
    auto lists = std::make_shared<Owned>();
    lists->rows = std::move(rows);
    lists->lookup = DumpLookup({lists->rows});
    return lists;
}

// The rows a list gives for a builder image: every hash, the sizes, the release's facts.
KnownDump rowOf(Bytes bytes, DumpForm form, DumpStatus status, std::string description,
                unsigned sources, std::vector<std::string>& texts) {
    // Each row adds three texts: CRC32, SHA-1 and description. The views taken from texts.back()
    // hold only while the vector does not reallocate, because a short string such as the 8 digits
    // of a CRC32 may be stored inside the string object itself and move with it. The caller
    // therefore reserves room beforehand.
    texts.push_back(crc32Hex(bytes));
    const std::string_view crc32 = texts.back();
    texts.push_back(sha1Hex(bytes));
    const std::string_view sha1 = texts.back();
    texts.push_back(std::move(description));
    // Version and model are the same for every row made here; a test that needs others overwrites
    // them in the returned row.
    return {bytes.size(), crc32, sha1, "40.63", form, "A500/A600/A2000", status, texts.back(),
            sources, {}};
}

// Checks one file with the given lists and returns the text only. Tests of the exit status call
// checkFile themselves, since the status is dropped here.
std::string check(const std::string& path, std::shared_ptr<const KnownLists> lists,
                  OutputMode mode = OutputMode::Lines) {
    Options options;
    options.mode = mode;
    options.known = std::move(lists);
    return checkFile(path, options).result;
}

// The parsed object is not const, so asking for an absent "known" yields null. A null from here
// thus means either a null member or none at all.
Json knownOf(const std::string& path, std::shared_ptr<const KnownLists> lists) {
    const std::string line = check(path, std::move(lists), OutputMode::Json);
    return Json::parse(line)["known"];
}

// GoogleTest makes a fresh fixture for each test, so the image, the key and the texts behind the
// rows are never shared between tests. A row made by rowOf must not outlive the test, as its views
// point into texts_.
class KnownReport : public ::testing::Test {
protected:
    void SetUp() override {
        // At three texts a row, 64 places are enough for 21 rows. A test with more has to raise
        // the number, or the views of its earlier rows would dangle.
        texts_.reserve(64);  // the rows keep views of the texts
        for (std::uint8_t& b : key_)
            b = static_cast<std::uint8_t>(b * 7 + 3);
    }

    std::string write(const std::string& name, Bytes bytes) {
        return testing::writeTempFile(name, bytes);
    }

    // 0x80000 bytes, the 512 kB and the size 524288 that the expected texts and the DAT entries
    // below speak of. It is const, so a test that needs a changed image works on a copy.
    const std::vector<std::uint8_t> image_ = testing::acceptedImage(0x80000, 11);
    std::vector<std::uint8_t> key_ = std::vector<std::uint8_t>(1024, 1);
    std::vector<std::string> texts_;
};

// One row per case: the file, the rows injected, the clause the line ends with and the "known"
// member's chief facts.
TEST_F(KnownReport, TheLineAndTheJsonNameEveryForm) {
    const std::string name = "Kickstart 3.1 (40.63) for A500/A600/A2000";
    const KnownDump plain =
        rowOf(image_, DumpForm::Plain, DumpStatus::Verified, name, 4, texts_);
    const SplitPair halves = splitHiLo(image_);
    const KnownDump hi =
        rowOf(halves.hi, DumpForm::HiHalf, DumpStatus::Listed, name + ", hi half", 1, texts_);
    const KnownDump lo =
        rowOf(halves.lo, DumpForm::LoHalf, DumpStatus::Listed, name + ", lo half", 1, texts_);
    const ImageBytes swapped = byteSwap(image_);
    KnownDump swappedRow = rowOf(swapped, DumpForm::ByteSwapped, DumpStatus::Listed,
                                 name + ", byte-swapped", 1, texts_);
    // With the CRC32 gone, only the SHA-1 can lead from the swapped file to this row.
    swappedRow.crc32 = {};  // as most byte-swapped rows: a SHA-1 alone
    std::vector<std::uint8_t> overdump = image_;
    // 16 bytes past the end make 524304 bytes. The hash of the whole file now matches no row, and
    // only its first 0x80000 bytes are the known image.
    overdump.resize(image_.size() + 16, 0xFF);
    std::vector<std::uint8_t> hacked = image_;
    // Flipping a bit changes the byte whatever it held, so the hashes are sure to differ from
    // those of image_. The offset lies inside the 0x80000 bytes.
    hacked[0x7F000] ^= 0x40;
    const KnownDump hackedRow =
        rowOf(hacked, DumpForm::Plain, DumpStatus::Hacked, name + ", hacked", 2, texts_);
    // Another content with the image's CRC32: the row's SHA-1 is not the image's.
    KnownDump collision = plain;
    // The CRC32 stays that of image_, so the lookup finds the row by it and has to reject it by
    // the SHA-1. A literal lives for the whole program and needs no place in texts_.
    collision.sha1 = "0123456789abcdef0123456789abcdef01234567";
    // The key goes into the folder of the images, under the name looked for beside an image, so
    // that crypt.rom can be decrypted and its plain image looked up.
    const std::string key = write("rom.key", key_);

    struct Case {
        const char* name;
        std::string path;
        std::vector<KnownDump> rows;
        // Starts with the two spaces that part it from the line; empty when no row may claim the
        // file.
        std::string clause;
        Json known;  // the members checked, null for none
    };
    // A half's clause names its partner with both hashes, taken from the partner's row. That is
    // why the cases for the halves inject the rows of both.
    const std::string needsLo = "; it needs its lo half (crc32 " + std::string(lo.crc32) +
                                ", sha1 " + std::string(lo.sha1) + ")";
    const std::string needsHi = "; it needs its hi half (crc32 " + std::string(hi.crc32) +
                                ", sha1 " + std::string(hi.sha1) + ")";
    KnownDump sha1Only = plain;
    sha1Only.crc32 = {};  // as some rows of plain images: a SHA-1 alone
    // A row for the file's own bytes goes before one for its plain image: swapped.rom has only the
    // plain row and is named through it, while swapped2.rom has both and is named by its own. The
    // clause gives the status and then the sources, "1 list" but "4 lists". A row without a SHA-1
    // may claim by CRC32, and the clause then says so. The files are all written while this array
    // is filled, before the first check.
    const Case cases[] = {
        {"a known plain image", write("plain.rom", image_), {plain},
         "  [known dump: " + name + ", verified, 4 lists]",
         {{"matchedBy", "sha1"}, {"content", "file"}, {"description", name},
          {"status", "verified"}, {"form", "plain"}, {"sources", 4}}},
        {"a plain image that a row knows by its SHA-1 alone", write("sha1.rom", image_),
         {sha1Only}, "  [known dump: " + name + ", verified, 4 lists]",
         {{"matchedBy", "sha1"}, {"content", "file"}}},
        {"its byte-swapped form, known as its plain image", write("swapped.rom", swapped),
         {plain},
         "  [known dump: its plain image: " + name + ", verified, 4 lists]",
         {{"matchedBy", "sha1"}, {"content", "plain-image"}, {"image", 0},
          {"status", "verified"}}},
        {"its byte-swapped form, known by its SHA-1 alone", write("swapped2.rom", swapped),
         {plain, swappedRow}, "  [known dump: " + name + ", byte-swapped, listed, 1 list]",
         {{"matchedBy", "sha1"}, {"content", "file"}, {"form", "byte-swapped"}}},
        {"its hi half, which names the lo half it needs", write("hi.bin", halves.hi),
         {plain, hi, lo}, "  [known dump: " + name + ", hi half, listed, 1 list" + needsLo + "]",
         {{"matchedBy", "sha1"}, {"content", "file"}, {"form", "hi-half"},
          {"otherHalf",
           {{"description", name + ", lo half"}, {"form", "lo-half"},
            {"crc32", std::string(lo.crc32)}, {"sha1", std::string(lo.sha1)}}}}},
        {"its lo half, which names the hi half it needs", write("lo.bin", halves.lo),
         {plain, hi, lo}, "  [known dump: " + name + ", lo half, listed, 1 list" + needsHi + "]",
         {{"matchedBy", "sha1"}, {"content", "file"}, {"form", "lo-half"},
          {"otherHalf",
           {{"description", name + ", hi half"}, {"form", "hi-half"},
            {"crc32", std::string(hi.crc32)}, {"sha1", std::string(hi.sha1)}}}}},
        {"an encrypted file whose plain image is known",
         write("crypt.rom", encryptImage(image_, key_)), {plain},
         "  [known dump: its plain image: " + name + ", verified, 4 lists]",
         {{"content", "plain-image"}}},
        {"an overdump: the image and 16 bytes more", write("over.rom", overdump), {plain},
         "  [known dump: overdump of " + name +
             ", verified, 4 lists: its first 512 kB, then 16 bytes more]",
         {{"content", "overdump"}, {"imageSize", 0x80000}, {"status", "verified"}}},
        {"a hacked dump", write("hacked.rom", hacked), {plain, hackedRow},
         "  [known dump: " + name + ", hacked, 2 lists]",
         {{"status", "hacked"}, {"sources", 2}}},
        {"a CRC32 collision with a different SHA-1 claims nothing",
         write("collision.rom", image_), {collision}, "", nullptr},
        {"a CRC32 alone claims a row without a SHA-1",
         write("crc.rom", image_),
         {{0, plain.crc32, {}, "40.63", DumpForm::Plain, {}, DumpStatus::Listed,
           "Kickstart 3.1 (40.63)", 1, {}}},
         "  [known dump: Kickstart 3.1 (40.63), listed, 1 list, by its CRC32 alone]",
         {{"matchedBy", "crc32"}, {"model", nullptr}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The line and the JSON are made from the same lists, so the two outputs are held to the
        // same match.
        const std::shared_ptr<const KnownLists> lists = listsOf(c.rows);
        const std::string line = check(c.path, lists);
        // The line as it was, the clause after it.
        const std::string unknown = check(c.path, listsOf({}));
        // Guards the size() - 1 below, which would wrap around for an empty string.
        ASSERT_FALSE(unknown.empty());
        // The unknown line loses its final newline, then the clause and a newline follow. This
        // pins the whole line: a match may add the clause and change nothing before it. With an
        // empty clause, as for the collision, both lines must be equal.
        EXPECT_EQ(line, unknown.substr(0, unknown.size() - 1) + c.clause + "\n");
        const Json known = knownOf(c.path, lists);
        // Null has no members, and value() throws when called on anything but an object, so this
        // case ends here.
        if (c.known.is_null()) {
            EXPECT_TRUE(known.is_null()) << known.dump();
            continue;
        }
        ASSERT_TRUE(known.is_object()) << known.dump();
        for (const auto& [member, value] : c.known.items()) {
            // Only the members listed in the case are compared; others may be present. An absent
            // member reads as null, so an expected null, like the model of the row with a CRC32
            // alone, holds for a member that is null or absent.
            EXPECT_EQ(known.value(member, Json()), value) << member;
        }
    }
    // Later tests write their images through the same helper and should not find a key beside
    // them.
    std::filesystem::remove(key);
}

// Each plain image of a form carries its own "known" member in --json, as the file's member
// names the first; the line names every image a list knows.
TEST_F(KnownReport, EachPlainImageOfAFormIsLookedUp) {
    // The builder is a named object, unlike in the other tests, because addressOf is asked of it
    // while it is still being filled; build() comes last so that the image has the address written
    // just before.
    ImageBuilder second;
    second.key(testing::catalogueKeys[kick3_0_39_106]).modules(43).storedChecksum(0x8B56E930u);
    second.be32(4, second.addressOf(0xD2));
    const ImageBytes a1200 = second.build();
    // The order sets the numbers of the images: image_ is 0 in the JSON and a1200 is 1.
    const Bytes two[] = {image_, a1200};
    const std::string switcher = write("switcher.bin", combineSlots(two, 0x100000).value());
    const KnownDump first = rowOf(image_, DumpForm::Plain, DumpStatus::Verified,
                                  "Kickstart 3.1 (40.63) for A500/A600/A2000", 4, texts_);
    KnownDump other = rowOf(a1200, DumpForm::Plain, DumpStatus::Listed,
                            "Kickstart 3.0 (39.106) for A1200", 2, texts_);
    // rowOf has filled in the version and model of the first image, and the cases below expect
    // those of the second.
    other.version = "39.106";
    other.model = "A1200";
    struct Case {
        const char* name;
        std::vector<KnownDump> rows;
        std::string clause;
        std::vector<Json> images;  // each image's "known" member: its chief facts, or null
    };
    // The clause counts images from 1 and the JSON from 0, so "image 2 of the form" goes with
    // "image": 1. A slot without a row is left out of the clause but keeps its place in the array,
    // with null.
    const Case cases[] = {
        {"both slots known", {first, other},
         "  [known dump: image 1 of the form: Kickstart 3.1 (40.63) for A500/A600/A2000, "
         "verified, 4 lists; image 2 of the form: Kickstart 3.0 (39.106) for A1200, listed, 2 "
         "lists]",
         {{{"content", "plain-image"}, {"image", 0}, {"status", "verified"}},
          {{"content", "plain-image"}, {"image", 1}, {"model", "A1200"}}}},
        {"the second slot alone", {other},
         "  [known dump: image 2 of the form: Kickstart 3.0 (39.106) for A1200, listed, 2 "
         "lists]",
         {nullptr, {{"matchedBy", "sha1"}, {"image", 1}, {"version", "39.106"}}}},
        {"neither", {}, "", {nullptr, nullptr}},
    };
    // One file serves all the cases, so its line without any rows is needed only once.
    const std::string unknown = check(switcher, listsOf({}));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::shared_ptr<const KnownLists> lists = listsOf(c.rows);
        EXPECT_EQ(check(switcher, lists), unknown.substr(0, unknown.size() - 1) + c.clause + "\n");
        const Json line = Json::parse(check(switcher, lists, OutputMode::Json));
        // line is const, and reading a const object by key requires the key to be there. So
        // "form", "images" and each "known" must be present in the output, as null when nothing is
        // known.
        const Json& images = line["form"]["images"];
        // Ends the test on a mismatch, since the loop uses one index for both arrays.
        ASSERT_EQ(images.size(), c.images.size());
        for (std::size_t k = 0; k < images.size(); ++k) {
            SCOPED_TRACE(k);
            const Json& known = images[k]["known"];
            if (c.images[k].is_null()) {
                EXPECT_TRUE(known.is_null()) << known.dump();
                continue;
            }
            ASSERT_TRUE(known.is_object()) << known.dump();
            for (const auto& [member, value] : c.images[k].items())
                EXPECT_EQ(known.value(member, Json()), value) << member;
        }
        // The file's own member names the first image a list knows, as the line does.
        const Json& file = line["known"];
        // With the second slot alone known, image 0 is null and image 1 is taken; with neither
        // known the result is null.
        const Json firstKnown = [&] {
            for (const Json& image : images) {
                if (!image["known"].is_null()) return image["known"];
            }
            return Json();
        }();
        // Compares the whole objects, so the file's member must also carry the same image number
        // as the one it repeats.
        EXPECT_EQ(file, firstKnown);
    }
}

// Both checks run with empty lists, so the names come from the ROM itself. The wording keeps the
// two apart from a list match: "known by its stored checksum" and "read from the ROM" in place of
// "known dump".
TEST_F(KnownReport, RomsNoListKnowsAreNamedByTheirStoredChecksumOrTheirExec) {
    // The stored word of a 3.0 (39.106) for A1200 in a file the catalogue refuses.
    const std::string stored = write(
        "stored.rom", ImageBuilder().key({0, 0x27, 0, 0x6a, 0, 0x27, 0, 0x6b})
                          .modules(3)
                          .storedChecksum(0x8B56E930)
                          .checksum(ChecksumFix::Leave)
                          .build());
    // The id string ends in a carriage return and a newline, which must not reach the line or the
    // JSON description.
    const std::string exec = write(
        "exec.rom",
        ImageBuilder()
            .key({0, 0x33, 0, 0x01, 0, 0x33, 0, 0x01})
            .module({.name = "exec.library", .idString = "exec 51.1 (1.1.2025)\r\n"})
            .build());
    EXPECT_TRUE(check(stored, listsOf({}))
                    .ends_with("  [known by its stored checksum: Kickstart 39.106 for A1200]\n"));
    // Equality with a whole object, unlike the member by member checks above: an added member
    // fails it, and so does another order, as ordered_json keeps members in the order of
    // insertion.
    EXPECT_EQ(knownOf(stored, listsOf({})),
              (Json{{"matchedBy", "stored-checksum"},
                    {"description", "Kickstart 39.106 for A1200"},
                    {"version", "39.106"},
                    {"form", "plain"},
                    {"model", "A1200"},
                    {"sources", 1}}));
    EXPECT_TRUE(check(exec, listsOf({})).ends_with("  [read from the ROM: exec 51.1 (1.1.2025)]\n"));
    EXPECT_EQ(knownOf(exec, listsOf({})),
              (Json{{"matchedBy", "exec-id"}, {"description", "exec 51.1 (1.1.2025)"}}));
}

// Whatever the lists say, the analysis and its texts are the same, and without --require-known
// so is the exit status.
TEST_F(KnownReport, RequireKnownCountsOnlyKnownGoodDumps) {
    std::vector<std::uint8_t> hacked = image_;
    hacked[0x7F000] ^= 0x40;
    const KnownDump good = rowOf(image_, DumpForm::Plain, DumpStatus::Verified, "good", 4, texts_);
    const KnownDump bad = rowOf(hacked, DumpForm::Plain, DumpStatus::Hacked, "bad", 1, texts_);
    const std::shared_ptr<const KnownLists> lists = listsOf({good, bad});
    const std::string plain = write("good.rom", image_);
    const std::string changed = write("hacked.rom", hacked);
    const std::string other = write("other.rom", testing::acceptedImage(0x80000, 12));
    struct Case {
        std::string path;
        // The exit status without requireKnown, then the one with it. An accepted image without a
        // row shows the difference: 0 and then 1.
        int status;
        int required;
    };
    // The hacked image's ROM checksum is wrong: BAD whatever the lists say.
    const Case cases[] = {{plain, 0, 0}, {changed, 1, 1}, {other, 0, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // Quiet may silence output but must not change a status, so each case runs both ways.
        for (const bool quiet : {false, true}) {
            Options options;
            options.quiet = quiet;
            options.known = lists;
            EXPECT_EQ(checkFile(c.path, options).status, c.status);
            // The same options go in again with this one switch turned on, so a changed status can
            // come only from it.
            options.requireKnown = true;
            EXPECT_EQ(checkFile(c.path, options).status, c.required);
        }
    }
}

// Two entries with different marks: a baddump still names its content, but is no good dump for
// requireKnown, while a nodump names nothing.
TEST_F(KnownReport, DatFilesAddTheirEntriesAndTheirMarks) {
    const std::vector<std::uint8_t> other = testing::acceptedImage(0x80000, 13);
    const std::string dat = testing::tempPath("kick.dat");
    // The first entry has both hashes of image_, the second only the CRC32 of the other image. A
    // CRC32 alone is enough for a row to claim a file in the first test of this fixture, so here
    // it is the nodump mark that keeps the entry from claiming.
    std::ofstream(dat) << "<?xml version=\"1.0\"?>\n<datafile>\n"
                          "  <header><name>Test list</name></header>\n"
                          "  <game name=\"k\">\n"
                          "    <rom name=\"kick-bad.rom\" size=\"524288\" crc=\"" +
                              crc32Hex(image_) + "\" sha1=\"" + sha1Hex(image_) +
                              "\" status=\"baddump\"/>\n"
                              "    <rom name=\"kick-none.rom\" size=\"524288\" crc=\"" +
                              crc32Hex(other) + "\" status=\"nodump\"/>\n"
                              "  </game>\n</datafile>\n";
    Outcome<std::shared_ptr<const KnownLists>> lists = loadKnownLists({dat});
    ASSERT_TRUE(lists.succeeded()) << lists.failureText();
    const std::string bad = write("bad-dump.rom", image_);
    const std::string none = write("no-dump.rom", other);
    // The clause has the entry's name and the list's name from the DAT header, and no number of
    // lists.
    EXPECT_TRUE(check(bad, lists.value()).ends_with("  [known dump: kick-bad.rom in Test list, "
                                                    "bad dump]\n"));
    const Json known = knownOf(bad, lists.value());
    EXPECT_EQ(known["status"], "baddump");
    EXPECT_EQ(known["list"], "Test list");
    // A DAT entry gives neither a count of sources nor a form. known is const, so both members
    // have to be present and null.
    EXPECT_EQ(known["sources"], nullptr);
    EXPECT_EQ(known["form"], nullptr);
    // A nodump entry knows no content: it claims none.
    EXPECT_EQ(check(none, lists.value()), check(none, listsOf({})));
    Options options;
    options.known = lists.value();
    options.requireKnown = true;
    // The image alone would pass, as the test before this one shows for the same bytes; the status
    // comes from the mark on its entry.
    EXPECT_EQ(checkFile(bad, options).status, exitRefusedOrBad);
}

// The image --merge makes of two halves is looked up as a file is.
TEST_F(KnownReport, TheMergedImageOfTwoHalvesIsLookedUp) {
    const SplitPair halves = splitHiLo(image_);
    const KnownDump plain = rowOf(image_, DumpForm::Plain, DumpStatus::Verified,
                                  "Kickstart 3.1 (40.63) for A500/A600/A2000", 4, texts_);
    Options options;
    // The hi half goes first, then the lo half. Only the row of the whole image is injected, so
    // the clause can come only from a lookup of the merged bytes.
    options.merge = {write("m_hi.bin", halves.hi), write("m_lo.bin", halves.lo)};
    options.known = listsOf({plain});
    ::testing::internal::CaptureStdout();
    // runCheck prints its lines where checkFile returns them, hence the capture around it.
    // GoogleTest allows one capture of stdout at a time, so the text is fetched before the next
    // run starts another.
    const int status = runCheck(options);
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(status, exitAllGood);
    EXPECT_TRUE(out.ends_with("43 resident modules  [known dump: Kickstart 3.1 (40.63) for "
                              "A500/A600/A2000, verified, 4 lists]\n"))
        << out;
    // The merge paths stay in options; only the lists and the switch change. The merged image is
    // as good as before, but no list knows it, so the run is refused and the line ends without a
    // clause.
    options.known = listsOf({});
    options.requireKnown = true;
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(runCheck(options), exitRefusedOrBad);
    EXPECT_TRUE(::testing::internal::GetCapturedStdout().ends_with("43 resident modules\n"));
}

// The DAT is read before the files. any.rom is a good image that would print a line if it were
// checked, so the empty stdout shows that the run stopped first.
TEST_F(KnownReport, AMalformedDatEndsTheRunBeforeAnyFileIsChecked) {
    const std::string dat = testing::tempPath("broken.dat");
    // The rom element is on the third line of the text, which is the 3 in the expected message;
    // its crc has 2 digits where 8 are needed.
    std::ofstream(dat) << "<datafile>\n<game name=\"x\">\n<rom name=\"r\" crc=\"12\"/>\n"
                          "</game>\n</datafile>\n";
    Options options;
    options.paths = {write("any.rom", image_)};
    options.dats = {dat};
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    const int status = runCheck(options);
    const std::string out = ::testing::internal::GetCapturedStdout();
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, exitRunError);
    EXPECT_EQ(out, "");
    EXPECT_EQ(err, "vindle-check: " + dat +
                       ":3: rom \"r\": the crc \"12\" is not 8 hexadecimal digits\n");
}

}  // namespace
}  // namespace vindle::cli

namespace vindle::cli {
namespace {

// Each --dat takes one FILE: the paths after it are files to check.
TEST(KnownOptions, EachDatTakesOneFile) {
    // Paths stand between and after the options, so a --dat that took more than one argument would
    // swallow k.rom. The 8 passed below has to match the number of entries here.
    const char* const argv[] = {"vindle-check", "--dat", "a.dat", "k.rom", "--dat", "b.dat",
                                "--require-known", "l.rom"};
    const ParsedCommandLine parsed = parseCommandLine(8, argv);
    // The options are dereferenced from here on, so a failed parse must end the test; the parser's
    // own message is shown with the failure.
    ASSERT_TRUE(parsed.options.has_value()) << parsed.standardError;
    // A second --dat adds to the first and does not replace it, and the order of the command line
    // is kept.
    EXPECT_EQ(parsed.options->dats, (std::vector<std::string>{"a.dat", "b.dat"}));
    EXPECT_EQ(parsed.options->paths, (std::vector<std::string>{"k.rom", "l.rom"}));
    EXPECT_TRUE(parsed.options->requireKnown);
}

}  // namespace
}  // namespace vindle::cli
