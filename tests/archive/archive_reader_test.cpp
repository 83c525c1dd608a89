// SPDX-License-Identifier: MIT
#include "archive/archive_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "forms/recognise.h"
#include "tests/support/archive_builder.h"
#include "tests/support/image_builder.h"

namespace vindle {
namespace {

using testing::ArchiveKind;
using testing::ArchiveMember;
using testing::asString;
using testing::ImageBuilder;
using testing::makeArchive;

// Builds archives in memory, reads them with readArchive and checks how the reading ended and
// which entries came out. Nearly every test goes through readBytes, which applies these limits
// unless given others and copies each entry into a list as the callback receives it. The tests
// cover each archive kind, input that is no archive, encrypted, cut and oversized content,
// nesting, and the names given to entries. The last test checks the file name helpers alone.
ArchiveLimits formLimits() {
    ArchiveLimits limits;
    // 4 MiB and 11 bytes, 4194315 in all.
    limits.maxEntryBytes = 0x400000 + 11;
    // Decides from the size alone whether an entry is worth reading; one that is turned down still
    // arrives, as OtherSize and without bytes.
    limits.wantsSize = [](std::uint64_t size) { return isImageSize(size) || canHoldForm(size); };
    return limits;
}

// Owns copies of an entry's name and bytes, so tests can look at them after the callback has
// returned.
struct Seen {
    std::string name;
    EntryKind kind;
    std::string bytes;
};

// The entries stay in the order of the callbacks, and are kept even when the reading ends in an
// error.
struct Read {
    ArchiveResult result;
    std::vector<Seen> entries;
};

// The default name has no archive ending, so tests that leave it out show that the kind is found
// from the bytes.
Read readBytes(const std::string& archive, std::string_view name = "test",
               const ArchiveLimits& limits = formLimits()) {
    Read read;
    const Bytes bytes(reinterpret_cast<const std::uint8_t*>(archive.data()), archive.size());
    read.result = readArchive(bytes, name, limits, [&](ArchiveEntry& entry) {
        read.entries.push_back({entry.name, entry.kind, asString(entry.bytes)});
    });
    return read;
}

const std::string good = asString(testing::acceptedImage(0x80000, 1));
const std::string refused = asString(ImageBuilder().modules(42).build());
// At 28 bytes it has no size that formLimits wants.
const std::string note = "a note kept beside the ROMs\n";

class EveryKind : public ::testing::TestWithParam<ArchiveKind> {};

// Every kind hands over its entries in the order it holds them, the images whole, and passes
// over what has no image's size unread.
TEST_P(EveryKind, HandsOverEveryEntryInArchiveOrder) {
    const ArchiveKind kind = GetParam();
    // These two hold one compressed stream and no list of members, so just the first member is
    // expected back.
    const bool single = kind == ArchiveKind::Gzip || kind == ArchiveKind::Xz;
    std::vector<ArchiveMember> members{{"kick31.rom", good}, {"refused.rom", refused},
                                       {"readme.txt", note}};
    const std::string file = "set" + std::string(testing::archiveEnding(kind));
    const Read read = readBytes(makeArchive(kind, members), file);
    EXPECT_EQ(read.result.end, ArchiveEnd::Complete) << read.result.detail;
    if (single) {
        ASSERT_EQ(read.entries.size(), 1u);
        // The name follows from the archive's own file name, "set" and its ending, not from the
        // member kick31.rom.
        EXPECT_EQ(read.entries[0].name, "set.rom");
        EXPECT_EQ(read.entries[0].kind, EntryKind::Candidate);
        EXPECT_TRUE(read.entries[0].bytes == good);
        return;
    }
    // An ASSERT, because the indexing below would run past the end of a shorter list.
    ASSERT_EQ(read.entries.size(), 3u);
    EXPECT_EQ(read.entries[0].name, "kick31.rom");
    EXPECT_EQ(read.entries[0].kind, EntryKind::Candidate);
    EXPECT_TRUE(read.entries[0].bytes == good);
    EXPECT_EQ(read.entries[1].name, "refused.rom");
    // Whether an image is accepted plays no part here: its size is wanted, so it comes out whole.
    EXPECT_TRUE(read.entries[1].bytes == refused);
    EXPECT_EQ(read.entries[2].name, "readme.txt");
    EXPECT_EQ(read.entries[2].kind, EntryKind::OtherSize);
    EXPECT_TRUE(read.entries[2].bytes.empty());
}

INSTANTIATE_TEST_SUITE_P(Kinds, EveryKind,
                         ::testing::Values(ArchiveKind::Zip, ArchiveKind::SevenZip,
                                           ArchiveKind::Lha, ArchiveKind::Tar,
                                           ArchiveKind::TarGzip, ArchiveKind::TarBzip2,
                                           ArchiveKind::TarXz, ArchiveKind::TarZstd,
                                           ArchiveKind::Gzip, ArchiveKind::Xz),
                         [](const auto& info) {
                             // GoogleTest allows letters, digits and underscores in these names,
                             // so a dot, as in "tar.gz", has to be replaced.
                             std::string name(testing::archiveKindName(info.param));
                             for (char& c : name) {
                                 if (c == '.') c = '_';
                             }
                             return name;
                         });

TEST(ReadArchive, WhatIsNoArchiveIsSaidBeforeAnyEntry) {
    // A bare image, a text and empty input all end the same way, without a callback.
    for (const std::string& bytes : {good, note, std::string()}) {
        const Read read = readBytes(bytes);
        EXPECT_EQ(read.result.end, ArchiveEnd::NotAnArchive);
        EXPECT_TRUE(read.entries.empty());
    }
    // Recognised by its first three bytes, as the name "test" gives no hint; it has an end of its
    // own, apart from NotAnArchive.
    EXPECT_EQ(readBytes("LZX" + std::string(100, '\0')).result.end, ArchiveEnd::Lzx);
}

// The third value of a member marks it as encrypted. Such an entry is reported with no bytes, and
// the reading still ends as Complete.
TEST(ReadArchive, AnEncryptedEntryIsPassedOverAndTheRestRead) {
    const Read read = readBytes(makeArchive(
        ArchiveKind::Zip, {{"secret.rom", good, true}, {"open.rom", good}}));
    EXPECT_EQ(read.result.end, ArchiveEnd::Complete);
    ASSERT_EQ(read.entries.size(), 2u);
    EXPECT_EQ(read.entries[0].kind, EntryKind::Encrypted);
    EXPECT_TRUE(read.entries[0].bytes.empty());
    EXPECT_EQ(read.entries[1].kind, EntryKind::Candidate);
    EXPECT_TRUE(read.entries[1].bytes == good);
}

TEST(ReadArchive, ACutArchiveHandsOverWhatCameBeforeTheCut) {
    for (ArchiveKind kind : {ArchiveKind::Zip, ArchiveKind::TarGzip, ArchiveKind::SevenZip}) {
        SCOPED_TRACE(std::string(testing::archiveKindName(kind)));
        const std::string whole =
            makeArchive(kind, {{"a.rom", good}, {"b.rom", asString(testing::acceptedImage(0x80000, 2))}});
        // Keeps the first three quarters, so the cut falls after the start of the data but before
        // the end of the archive.
        const Read read = readBytes(whole.substr(0, whole.size() * 3 / 4));
        EXPECT_EQ(read.result.end, ArchiveEnd::Damaged);
        EXPECT_FALSE(read.result.detail.empty());
        // No entry is required here: 7z keeps its index at the end, so a cut can leave nothing to
        // hand over. What does arrive as a Candidate must be a.rom in full, never a part of an
        // image.
        for (const Seen& seen : read.entries) {
            if (seen.kind == EntryKind::Candidate) {
                EXPECT_TRUE(seen.bytes == good) << seen.name;
            }
        }
    }
}

TEST(ReadArchive, AZipBombIsReadNoFurther) {
    ArchiveLimits limits = formLimits();
    // 1 MiB, well below the 16 MiB that the repeated bytes below unpack to.
    limits.ratioFloor = 1 << 20;
    // The bomb stands first, so the good image behind it must not be handed over either. Its 16
    // MiB also exceed maxEntryBytes, yet the expected end is ZipBomb.
    const std::string bomb =
        makeArchive(ArchiveKind::Zip, {{"zeros.bin", std::string(16 << 20, '\0')}, {"a.rom", good}});
    const Read read = readBytes(bomb, "bomb.zip", limits);
    EXPECT_EQ(read.result.end, ArchiveEnd::ZipBomb);
    EXPECT_TRUE(read.entries.empty());
    // The same bound holds where an entry's size is not declared: a single compressed file.
    const Read single =
        readBytes(makeArchive(ArchiveKind::Gzip, {{"x", std::string(16 << 20, 'x')}}), "x.gz",
                  limits);
    EXPECT_EQ(single.result.end, ArchiveEnd::ZipBomb);
}

TEST(ReadArchive, TooManyEntriesEndTheReading) {
    ArchiveLimits limits = formLimits();
    limits.maxEntries = 2;
    const Read read = readBytes(
        makeArchive(ArchiveKind::Tar, {{"1", note}, {"2", note}, {"3", note}, {"4", note}}), "t",
        limits);
    EXPECT_EQ(read.result.end, ArchiveEnd::TooManyEntries);
    // Entries up to the limit are still handed over; the third of the four ends the reading.
    EXPECT_EQ(read.entries.size(), 2u);
}

// Three levels: the outer zip is read, inner.tar.gz within it is opened, and deeper.zip within
// that is reported as TooDeep.
TEST(ReadArchive, AnArchiveInsideIsOpenedButNotOneInsideThat) {
    const std::string deepest = makeArchive(ArchiveKind::Zip, {{"deep.rom", good}});
    // x.lzx holds plain text, so its kind below can come from nothing but its name.
    const std::string inner = makeArchive(
        ArchiveKind::TarGzip, {{"inner.rom", good}, {"deeper.zip", deepest}, {"x.lzx", note}});
    const std::string outer = makeArchive(
        ArchiveKind::Zip, {{"first.rom", good}, {"inner.tar.gz", inner}, {"last.rom", refused}});
    const Read read = readBytes(outer, "outer.zip");
    EXPECT_EQ(read.result.end, ArchiveEnd::Complete) << read.result.detail;
    // One from before the inner archive, three from inside it and one from after it. The opened
    // archive gets no entry of its own; its name becomes the path prefix of its members.
    ASSERT_EQ(read.entries.size(), 5u);
    EXPECT_EQ(read.entries[0].name, "first.rom");
    EXPECT_EQ(read.entries[1].name, "inner.tar.gz/inner.rom");
    EXPECT_EQ(read.entries[1].kind, EntryKind::Candidate);
    EXPECT_TRUE(read.entries[1].bytes == good);
    EXPECT_EQ(read.entries[2].name, "inner.tar.gz/deeper.zip");
    EXPECT_EQ(read.entries[2].kind, EntryKind::TooDeep);
    EXPECT_EQ(read.entries[3].name, "inner.tar.gz/x.lzx");
    EXPECT_EQ(read.entries[3].kind, EntryKind::Lzx);
    // Shows that the outer archive is read on after the inner one ends.
    EXPECT_EQ(read.entries[4].name, "last.rom");
    EXPECT_TRUE(read.entries[4].bytes == refused);
}

TEST(ReadArchive, NamesAreHandedOverAsStored) {
    // A line break and a terminal escape sequence come through unchanged, so making a name fit for
    // display is left to the code that shows it.
    const std::string name = "kick\n\033[31m.rom";
    const Read read = readBytes(makeArchive(ArchiveKind::Zip, {{name, good}}));
    ASSERT_EQ(read.entries.size(), 1u);
    EXPECT_EQ(read.entries[0].name, name);
}

TEST(ArchiveNames, EndingsOfArchivesWhateverTheirCase) {
    for (std::string_view name : {"a.zip", "A.ZIP", "b.7z", "c.lha", "d.LZH", "e.tar", "f.tar.gz",
                                  "g.tgz", "h.tar.xz", "i.rom.gz", "j.tar.zst", "k.tar.bz2"}) {
        EXPECT_TRUE(hasArchiveName(name)) << name;
    }
    // The ending must come last and have its dot, which rules out "a.zip.txt" and "zip". LZX is
    // not among these endings and has its own check below.
    for (std::string_view name : {"kick.rom", "zip", "a.zip.txt", "rom.key", "x.lzx"}) {
        EXPECT_FALSE(hasArchiveName(name)) << name;
    }
    EXPECT_TRUE(hasLzxName("Kick.LZX"));
}

}  // namespace
}  // namespace vindle
