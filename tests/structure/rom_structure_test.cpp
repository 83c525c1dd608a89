// SPDX-License-Identifier: MIT
#include "structure/rom_structure.h"

#include <algorithm>
#include <functional>
#include <ostream>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "sequence/analysis.h"
#include "modules/node_types.h"
#include "tests/support/catalogue_keys.h"
#include "tests/support/image_builder.h"

namespace vindle {

// Builds ROM images with known contents, runs describeStructure on them and checks the modules,
// header fields and findings it reports. A table covers the damaged and borderline tags one by
// one, and separate tests cover the header, the choice of base address, 1 MB images and random
// bytes. The last tests run the exact analysis on the same bytes and compare both module lists.
// This operator stands in vindle and not in the unnamed namespace, because gtest looks it up
// through the namespace of Finding when it prints one.
std::ostream& operator<<(std::ostream& out, const Finding& finding) {
    return out << findingKindName(finding.kind) << " at " << std::hex << finding.offset << std::dec
               << " (" << finding.text << ")";
}

namespace {

using testing::ChecksumFix;
using testing::ImageBuilder;
using testing::ModuleSpec;
using testing::RawTag;

// Three well-formed modules at 0x100, 0x200 and 0x300 of a 512 KB image mapped at 0xF80000, with
// the footer of a Kickstart: nothing to find.
ImageBuilder threeModules() {
    // The footer matters: without it the ROM size word and the footer would each give a finding,
    // and the cases built on this image would no longer start from an empty list.
    return ImageBuilder().footer().modules(3);
}

// A tag at offset that the builder lays out like its modules, texts at +0x40 and +0x60.
RawTag tagAt(const ImageBuilder& image, std::size_t offset, std::size_t length = 0x100) {
    // The start address points back at the tag itself, which is what tells a tag from a stray
    // match word. At offset 0x400 of an image mapped at 0xF80000 the tag starts at 0xF80400, ends
    // at 0xF80500 and has its name at 0xF80440.
    RawTag tag;
    tag.startAddress = image.addressOf(offset);
    tag.continueAddress = image.addressOf(offset + length);
    tag.nameAddress = image.addressOf(offset + 0x40);
    tag.versionAddress = image.addressOf(offset + 0x60);
    tag.initAddress = image.addressOf(offset + 0x80);
    tag.type = 9;
    return tag;
}

// Takes the builder by value, so the caller's one stays as it was. The change runs after the tag
// has been filled in and may bend single pointers, but the texts are still written at +0x40 and
// +0x60.
ImageBuilder withTag(ImageBuilder image, std::size_t offset,
                     const std::function<void(RawTag&)>& change = {}) {
    RawTag tag = tagAt(image, offset);
    // Without a change the function object is empty, and calling an empty std::function throws.
    if (change) change(tag);
    image.tag(offset, tag).text(offset + 0x40, "extra.library").text(offset + 0x60, "extra 1.0");
    return image;
}

// A finding reduced to kind and place, so that the tables do not depend on the wording of its
// text.
struct Found {
    FindingKind kind;
    std::uint32_t offset;
    friend bool operator==(const Found&, const Found&) = default;
    friend std::ostream& operator<<(std::ostream& out, const Found& f) {
        return out << findingKindName(f.kind) << "@" << std::hex << f.offset;
    }
};

// Joins the modules of all ROMs into one list and keeps the scan order, which the table test
// compares as it is.
std::vector<std::uint32_t> moduleOffsets(const RomStructure& structure) {
    std::vector<std::uint32_t> offsets;
    for (const StructureRom& rom : structure.roms) {
        for (const StructureModule& module : rom.modules)
            offsets.push_back(module.offset);
    }
    return offsets;
}

std::vector<Found> findings(const RomStructure& structure) {
    std::vector<Found> found;
    for (const Finding& finding : structure.findings)
        found.push_back({finding.kind, finding.offset});
    return found;
}

// The image is a function, so that each one is built when its turn comes and the table does not
// hold them all at once.
struct Case {
    const char* name;
    std::function<std::vector<std::uint8_t>()> image;
    std::vector<std::uint32_t> modules;
    std::vector<Found> findings;
};

// Size of a 512 KB image, and so the offset just past its last byte. The words at the end are
// counted back from it: the checksum at -24 (0x7FFE8), the ROM size at -20 (0x7FFEC) and the
// footer at -16 (0x7FFF0).
constexpr std::uint32_t end512 = 0x80000;

// A finding about a tag's pointer stands at the field that holds it, not at its target: end-skip
// at +6, name at +14, init at +22 from the match word. Findings about a text stand at the text. A
// module with a bad pointer stays in the list.
const std::vector<Case>& cases() {
    static const std::vector<Case> table = {
        {"well-formed modules", [] { return threeModules().build(); }, {0x100, 0x200, 0x300}, {}},
        {"a match word inside a module's data is passed over",
         [] {
             // The pointer after this match word reads 0xF80400 while the word stands at 0xF80280,
             // inside the module that begins at 0x200. It does not point at itself and gives
             // neither a module nor a finding.
             return threeModules().bytes(0x280, {0x4A, 0xFC, 0x00, 0xF8, 0x04, 0x00}).build();
         },
         {0x100, 0x200, 0x300},
         {}},
        {"a match word between modules whose pointer is no address is passed over",
         [] {
             // The third module ends at 0x400, so nothing skips this match word; its pointer
             // 0x12345678 is what rules it out.
             return threeModules().bytes(0x400, {0x4A, 0xFC, 0x12, 0x34, 0x56, 0x78}).build();
         },
         {0x100, 0x200, 0x300},
         {}},
        {"a tag at an odd offset is not looked at",
         [] { return withTag(threeModules(), 0x401).build(); },
         {0x100, 0x200, 0x300},
         {}},
        {"a tag whose match-tag pointer points at another tag is passed over",
         [] {
             // Everything else in this tag is in order, so the pointer to the module at 0x300
             // alone decides that it is passed over.
             return withTag(threeModules(), 0x400, [](RawTag& tag) { tag.startAddress = 0xF80300; })
                 .build();
         },
         {0x100, 0x200, 0x300},
         {}},
        {"a tag whose name points past the image",
         [] {
             // The name pointer becomes 0x1000010, 16 bytes past the end of the image. The finding
             // is at 0x40E, where the pointer is stored.
             return withTag(threeModules(), 0x400,
                            [](RawTag& tag) { tag.nameAddress = 0xF80000 + end512 + 0x10; })
                 .build();
         },
         {0x100, 0x200, 0x300, 0x400},
         {{FindingKind::PointerOutside, 0x400 + 14}}},
        {"a tag whose end-skip and init point past the image",
         [] {
             return withTag(threeModules(), 0x400,
                            [](RawTag& tag) {
                                // 0x1000002 is two bytes past the end; the next case shows that
                                // 0x1000000 itself is still allowed.
                                tag.continueAddress = 0xF80000 + end512 + 2;
                                // Address 4 lies below the base of the image, so a pointer can be
                                // outside in this direction too.
                                tag.initAddress = 0x00000004;
                            })
                 .build();
         },
         {0x100, 0x200, 0x300, 0x400},
         {{FindingKind::PointerOutside, 0x400 + 6}, {FindingKind::PointerOutside, 0x400 + 22}}},
        {"the last module may end at the ROM's end; no init code is no finding",
         [] {
             return withTag(threeModules(), 0x400,
                            [](RawTag& tag) {
                                // The end-skip names the first byte after the module. 0x1000000 is
                                // therefore a valid end for a module that fills the ROM to its
                                // last byte.
                                tag.continueAddress = 0xF80000 + end512;
                                // Zero means that there is no init code, so it is not held against
                                // the image range.
                                tag.initAddress = 0;
                            })
                 .build();
         },
         {0x100, 0x200, 0x300, 0x400},
         {}},
        {"overlapping tags: the second module's end-skip passes over the third",
         [] { return threeModules().be32(0x200 + 6, 0xF80400).build(); },
         {0x100, 0x200},
         {{FindingKind::OverlappingTag, 0x300}}},
        {"an end-skip into the tag itself: the scan goes on after the tag",
         [] { return threeModules().be32(0x200 + 6, 0xF80210).build(); },
         {0x100, 0x200, 0x300},
         {{FindingKind::EndSkipTooLow, 0x200 + 6}}},
        {"a name with a control byte and an ID string without its end",
         [] {
             // The name of the third module lies at 0x31A; a 328-byte ID string has no end.
             return withTag(threeModules().bytes(0x31A + 3, {0x07}), 0x7FE00,
                            [](RawTag& tag) { tag.versionAddress = 0xF80000 + 0x7FE90; })
                 .bytes(0x7FE90, std::string(end512 - 40 - 0x7FE90, 'x'))
                 .build();
         },
         {0x100, 0x200, 0x300, 0x7FE00},
         {{FindingKind::NameNotText, 0x31A}, {FindingKind::IdStringNotText, 0x7FE90}}},
        {"a bad ROM checksum",
         [] { return threeModules().checksum(ChecksumFix::Wrong).build(); },
         {0x100, 0x200, 0x300},
         {{FindingKind::Checksum, end512 - 24}}},
        {"an unknown signature and mark",
         [] {
             // A header that is not recognised does not stop the scan: the three modules are still
             // listed.
             return threeModules().signature({1, 2, 3, 4}).mark({0, 0, 0, 0}).build();
         },
         {0x100, 0x200, 0x300},
         {{FindingKind::Signature, 0}, {FindingKind::Mark, 8}}},
        {"no footer",
         [] { return ImageBuilder().modules(3).build(); },
         {0x100, 0x200, 0x300},
         {{FindingKind::RomSize, end512 - 20}, {FindingKind::Footer, end512 - 16}}},
        {"a tag cut off by the end of the image",
         [] {
             ImageBuilder image = threeModules();
             // Only 20 bytes are left from here, but a tag takes 26, as its init pointer at +22 is
             // four bytes long. The six bytes written also cover the ROM size word and the first
             // two bytes of the footer, which explains the other two findings.
             return image.bytes(end512 - 20, {0x4A, 0xFC})
                 .be32(end512 - 18, 0xF80000 + end512 - 20)
                 .build();
         },
         {0x100, 0x200, 0x300},
         {{FindingKind::RomSize, end512 - 20},
          {FindingKind::TagCutOff, end512 - 20},
          {FindingKind::Footer, end512 - 16}}},
        {"two stray match words that agree on another mapping",
         [] {
             // Both pointers give the same base: 0x200400 - 0x400 and 0x200500 - 0x500 are
             // 0x200000. The three modules still outvote them, and the pair gives a single
             // finding, at the pointer of the first one, 0x402.
             return threeModules()
                 .bytes(0x400, {0x4A, 0xFC, 0x00, 0x20, 0x04, 0x00})
                 .bytes(0x500, {0x4A, 0xFC, 0x00, 0x20, 0x05, 0x00})
                 .build();
         },
         {0x100, 0x200, 0x300},
         {{FindingKind::OtherBase, 0x402}}},
        {"no match word at all",
         [] { return ImageBuilder().footer().build(); },
         {},
         {{FindingKind::NoModules, 0}}},
        {"a size that is no Kickstart's",
         [] { return std::vector<std::uint8_t>(1000, 0x4A); },
         {},
         {{FindingKind::Size, 0}}},
    };
    return table;
}

// Orders by offset and then by kind, because two findings can share an offset. In the case of the
// cut-off tag, RomSize and TagCutOff both stand at 0x7FFEC, and their order there is not part of
// the expectation.
std::vector<Found> sorted(std::vector<Found> found) {
    std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
        return std::tie(a.offset, a.kind) < std::tie(b.offset, b.kind);
    });
    return found;
}

TEST(RomStructure, TableOfImagesGivesModulesAndFindings) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        const std::vector<std::uint8_t> image = c.image();
        const RomStructure structure = describeStructure(image);
        EXPECT_EQ(moduleOffsets(structure), c.modules);
        EXPECT_EQ(sorted(findings(structure)), sorted(c.findings))
            << ::testing::PrintToString(structure.findings);
        for (const Finding& finding : structure.findings) {
            // Findings must point into the image. The lower limit of 1 leaves offset 0 valid even
            // for an image without bytes.
            EXPECT_LT(finding.offset, std::max<std::size_t>(image.size(), 1));
            EXPECT_FALSE(finding.text.empty());
        }
        // The order by offset is checked on the list as it was returned, since the comparison
        // above sorts both sides first.
        EXPECT_TRUE(
            std::is_sorted(structure.findings.begin(), structure.findings.end(),
                           [](const Finding& a, const Finding& b) { return a.offset < b.offset; }));
    }
}

TEST(RomStructure, ReadsEveryFieldOfATag) {
    ImageBuilder builder = threeModules();
    // The addresses all differ, so two fields read from each other's place would be noticed. Flags
    // and version are written as bytes at +10 and +11 of the tag: 0x81 and 44.
    builder
        .tag(0x400, {.startAddress = 0xF80400,
                     .continueAddress = 0xF80500,
                     .nameAddress = 0xF80440,
                     .versionAddress = 0xF80460,
                     .initAddress = 0xF80480,
                     .type = 3,
                     .priority = -120})
        .bytes(0x40A, {0x81, 44})
        .text(0x440, "trackdisk.device")
        .text(0x460, "trackdisk 40.1 (1.5.93)\r\n");
    const RomStructure structure = describeStructure(builder.build());
    ASSERT_EQ(structure.roms.size(), 1u);
    ASSERT_EQ(structure.roms[0].modules.size(), 4u);
    const StructureModule& m = structure.roms[0].modules[3];
    EXPECT_EQ(m.offset, 0x400u);
    EXPECT_EQ(m.address, 0xF80400u);
    EXPECT_EQ(m.endSkip, 0xF80500u);
    EXPECT_EQ(m.flags, 0x81);
    // The version comes from the tag's own byte; the ID string of this module says 40.1.
    EXPECT_EQ(m.version, 44);
    EXPECT_EQ(m.type, 3);
    // Priority is a signed byte. Read as unsigned, -120 would come out as 136.
    EXPECT_EQ(m.priority, -120);
    EXPECT_EQ(m.nameAddress, 0xF80440u);
    EXPECT_EQ(m.idStringAddress, 0xF80460u);
    EXPECT_EQ(m.initAddress, 0xF80480u);
    EXPECT_TRUE(m.endSkipInside && m.nameInside && m.idStringInside && m.initInside);
    EXPECT_EQ(m.name, "trackdisk.device");
    EXPECT_EQ(m.idString, "trackdisk 40.1 (1.5.93)\r\n");  // bytes kept as they are
    EXPECT_TRUE(structure.findings.empty());
    EXPECT_EQ(nodeTypeName(m.type), "Device");
    // 0x81 is 0x80 for AUTOINIT plus 0x01 for COLDSTART; the names are listed from the lowest bit
    // up.
    EXPECT_EQ(residentFlagNames(m.flags), "COLDSTART|AUTOINIT");
}

TEST(RomStructure, HeaderOfAKickstart) {
    // The four bytes at offset 4 are the reset address in big-endian order, which makes
    // 0x00F800D2.
    const std::vector<std::uint8_t> image =
        threeModules().bytes(4, {0x00, 0xF8, 0x00, 0xD2}).storedChecksum(0x12345678).build();
    const RomStructure structure = describeStructure(image);
    ASSERT_EQ(structure.roms.size(), 1u);
    const RomHeader& h = structure.roms[0].header;
    EXPECT_EQ(h.offset, 0u);
    EXPECT_EQ(h.size, 0x80000u);
    EXPECT_EQ(h.signature, 0x11144EF9u);
    EXPECT_TRUE(h.signatureKnown);
    EXPECT_EQ(h.resetPc, 0xF800D2u);
    EXPECT_TRUE(h.resetPcInside);
    EXPECT_EQ(h.mark, 0x0000FFFFu);
    EXPECT_EQ(h.baseAddress, 0xF80000u);
    // All three match words were candidates and all three tags agree on the base.
    EXPECT_EQ(h.baseVotes, 3u);
    EXPECT_EQ(h.baseCandidates, 3u);
    EXPECT_EQ(h.version, 40);
    EXPECT_EQ(h.revision, 63);
    EXPECT_EQ(h.catalogueRow, kick3_1_40_63);
    EXPECT_EQ(h.releaseLabel, "3.1 (40.63)");
    EXPECT_EQ(h.storedChecksum, 0x12345678u);
    // A correct ROM adds up to 0xFFFFFFFF whatever checksum value is stored, here 0x12345678.
    EXPECT_EQ(h.romSum, 0xFFFFFFFFu);
    EXPECT_TRUE(h.checksumCorrect);
    EXPECT_EQ(h.romSizeWord, 0x80000u);
    EXPECT_TRUE(h.romSizeMatches && h.footerStandard);
    // Compared with false and not tested by EXPECT_FALSE, because the field is an optional: one
    // that holds false would itself count as true.
    EXPECT_EQ(h.secondHeader, false);
    // The whole-image checksum applies to images of two halves, so it has no value for a single
    // ROM.
    EXPECT_FALSE(structure.wholeChecksumCorrect.has_value());

    std::vector<std::string_view> names;
    for (const HeaderCheck& check : structure.roms[0].checks) {
        names.push_back(check.name);
        EXPECT_TRUE(check.passed) << check.name << ": " << check.value;
    }
    EXPECT_EQ(names, (std::vector<std::string_view>{"signature", "mark", "release key",
                                                    "ROM checksum", "ROM size", "autovectors"}));
}

TEST(RomStructure, BaseAddressIsWhereMostTagsPoint) {
    struct BaseCase {
        const char* name;
        std::size_t size;
        std::uint32_t base;
    };
    // None of these bases may be 0xF80000. The stray match word at 0x800 carries the pointer
    // 0xF80800 and so votes for that base; there it would be a tag pointing at itself.
    const BaseCase bases[] = {
        {"256 KB at 0xFC0000", 0x40000, 0xFC0000},
        {"256 KB extended ROM at 0xF00000", 0x40000, 0xF00000},
        {"512 KB loaded at 0x200000", 0x80000, 0x200000},
        {"512 KB at an address no catalogue row names", 0x80000, 0x00A40000},
    };
    for (const BaseCase& c : bases) {
        SCOPED_TRACE(c.name);
        // One stray match word names yet another base; the tags outvote it.
        const RomStructure structure =
            describeStructure(ImageBuilder(c.size)
                                  .base(c.base)
                                  .footer()
                                  .modules(2)
                                  .bytes(0x800, {0x4A, 0xFC, 0x00, 0xF8, 0x08, 0x00})
                                  .build());
        ASSERT_EQ(structure.roms.size(), 1u);
        EXPECT_EQ(structure.roms[0].header.baseAddress, c.base);
        // Two tags against one stray word: three candidates, two votes for the winner. The word
        // that lost is counted as passed over, and on its own it does not give an OtherBase
        // finding.
        EXPECT_EQ(structure.roms[0].header.baseVotes, 2u);
        EXPECT_EQ(structure.roms[0].header.baseCandidates, 3u);
        EXPECT_EQ(structure.roms[0].modules.size(), 2u);
        EXPECT_EQ(structure.roms[0].matchWordsPassedOver, 1u);
        EXPECT_TRUE(structure.findings.empty()) << ::testing::PrintToString(structure.findings);
    }
}

TEST(RomStructure, SecondHeaderAt256KOfA512KImage) {
    // 0x40000 is the middle of a 512 KB image, where a doubled 256 KB ROM would have its second
    // signature.
    const RomStructure doubled =
        describeStructure(threeModules().bytes(0x40000, {0x11, 0x11, 0x4E, 0xF9}).build());
    EXPECT_EQ(doubled.roms[0].header.secondHeader, true);
    const RomStructure small = describeStructure(ImageBuilder(0x40000).footer().modules(1).build());
    // A 256 KB image ends at that offset, so the question has no answer and the field stays empty
    // instead of holding false.
    EXPECT_FALSE(small.roms[0].header.secondHeader.has_value());
}

TEST(RomStructure, EachHalfOfA1MImageOnItsOwn) {
    ImageBuilder builder(0x100000);
    // sumHalves makes each half add up correctly on its own. at moves the place for the next
    // modules, so two go into the lower half and three into the upper one.
    builder.footer().sumHalves().modules(2).at(0x80100).modules(3);
    builder.key(testing::catalogueKeys[kick3_1_40_63]);
    const RomStructure structure = describeStructure(builder.build());
    ASSERT_EQ(structure.roms.size(), 2u);
    const StructureRom& lower = structure.roms[0];
    const StructureRom& upper = structure.roms[1];
    EXPECT_EQ(lower.header.offset, 0u);
    EXPECT_EQ(upper.header.offset, 0x80000u);
    // Each half finds its base from its own tags, so the two are mapped independently.
    EXPECT_EQ(lower.header.baseAddress, 0xE00000u);
    EXPECT_EQ(upper.header.baseAddress, 0xF80000u);
    EXPECT_EQ(lower.modules.size(), 2u);
    EXPECT_EQ(upper.modules.size(), 3u);
    EXPECT_EQ(upper.modules[0].address, 0xF80100u);
    // The key is written at 0x8000C, in the upper half, so only that half is matched with a
    // catalogue row.
    EXPECT_FALSE(lower.header.catalogueRow.has_value());
    EXPECT_EQ(upper.header.catalogueRow, kick3_1_40_63);
    EXPECT_TRUE(lower.header.checksumCorrect && upper.header.checksumCorrect);
    // Two halves that are right on their own are also right together: with the carry added back,
    // 0xFFFFFFFF plus 0xFFFFFFFF is 0xFFFFFFFF again.
    EXPECT_EQ(structure.wholeChecksumCorrect, true);
    EXPECT_EQ(lower.header.secondHeader, false);
    EXPECT_EQ(structure.moduleCount(), 5u);
    EXPECT_TRUE(structure.checksumsCorrect());
    // The lower half's signature stands at 0; the upper one has none.
    EXPECT_EQ(findings(structure), (std::vector<Found>{{FindingKind::Signature, 0x80000},
                                                       {FindingKind::Mark, 0x80008}}));

    // A single 1 MB ROM sums right only as a whole: its halves' checksums are no finding.
    ImageBuilder single(0x100000);
    single.footer().modules(2);
    const RomStructure whole = describeStructure(single.build());
    EXPECT_EQ(whole.wholeChecksumCorrect, true);
    EXPECT_TRUE(whole.checksumsCorrect());
    // Only the checksum kind is excluded here; other findings about the halves do not matter to
    // this check.
    for (const Finding& finding : whole.findings)
        EXPECT_NE(finding.kind, FindingKind::Checksum) << finding;
}

TEST(RomStructure, ChecksumVerdictOverTheRomsWithModules) {
    const RomStructure bad = describeStructure(threeModules().checksum(ChecksumFix::Wrong).build());
    EXPECT_EQ(bad.moduleCount(), 3u);
    EXPECT_FALSE(bad.checksumsCorrect());
    ImageBuilder builder(0x100000);
    // The spoilt sum hits the upper half alone. As that half holds modules, its one wrong checksum
    // is enough to turn the verdict for the whole image.
    builder.footer().sumHalves().modules(2).at(0x80100).modules(3).checksum(ChecksumFix::Wrong);
    const RomStructure upperBad = describeStructure(builder.build());
    EXPECT_TRUE(upperBad.roms[0].header.checksumCorrect);
    EXPECT_FALSE(upperBad.roms[1].header.checksumCorrect);
    EXPECT_FALSE(upperBad.checksumsCorrect());
}

// The boot scan and the exact analysis's scan agree on every image the exact analysis accepts
// that the builder makes: same modules, same order, same addresses, offsets and texts.
// Random bytes carry a match word now and then, and a single one always names a base of its own:
// that is no ROM. A Kickstart, even one whose sum is spoilt, is found.
TEST(RomStructure, FindsARomOnlyWhereThereIsOne) {
    // A fixed seed gives the same bytes on every run, and the standard defines the output of
    // mt19937, so a failure can be repeated on another platform.
    std::mt19937 generator(20261220);
    std::size_t withModules = 0;
    for (int k = 0; k < 60; ++k) {
        // The three sizes take turns, 20 images of each: k = 0 gives 256 KB, k = 1 gives 512 KB
        // and k = 2 gives 1 MB.
        std::vector<std::uint8_t> noise(k % 3 == 0 ? 0x40000 : k % 3 == 1 ? 0x80000 : 0x100000);
        for (std::uint8_t& b : noise)
            b = static_cast<std::uint8_t>(generator());
        const RomStructure structure = describeStructure(noise);
        // Adds 1 for an image in which at least one module was listed. 512 KB hold 262144 words,
        // so a given 16-bit value turns up about four times by chance.
        withModules += structure.moduleCount() > 0;
        EXPECT_FALSE(structure.findsRom()) << "noise " << k;
    }
    // Without this the loop could pass for the wrong reason, namely that no noise ever came as far
    // as a module.
    EXPECT_GT(withModules, 0u) << "the noise should hold some match words that look like tags";
    for (std::size_t size : {0x40000u, 0x80000u, 0x100000u}) {
        EXPECT_TRUE(describeStructure(testing::acceptedImage(size)).findsRom()) << size;
    }
    // A wrong sum must not keep a ROM with 43 agreeing tags from being found.
    EXPECT_TRUE(describeStructure(ImageBuilder().modules(43).checksum(ChecksumFix::Wrong).build())
                    .findsRom());
}

TEST(RomStructure, ListsTheModulesOfTheExactAnalysis) {
    struct Accepted {
        const char* name;
        std::function<std::vector<std::uint8_t>()> image;
    };
    // The exact analysis has to accept these images, so the 256 KB and 512 KB ones carry the
    // module count their release needs. The 1 MB ones are free in that.
    const Accepted images[] = {
        {"512 KB, 43 modules", [] { return ImageBuilder().modules(43).build(); }},
        {"512 KB with a match word inside a module",
         [] {
             ImageBuilder image;
             // This match word lies in the first module, which spans 0x100 to 0x200, and its
             // pointer is zero, so neither scan may list it.
             image.modules(43).bytes(0x180, {0x4A, 0xFC, 0x00, 0x00, 0x00, 0x00});
             return image.build();
         }},
        {"256 KB, 1.2 (33.166) (23 modules)",
         [] { return ImageBuilder(0x40000).key(testing::catalogueKeys[kick1_2_33_166]).modules(23).build(); }},
        {"512 KB at 0x200000, 1.4 alpha 18 (36.20) (38 modules)",
         [] {
             return ImageBuilder()
                 .key(testing::catalogueKeys[kick1_4alpha18_36_20])
                 .base(0x200000)
                 .modules(38)
                 .build();
         }},
        {"1 MB, lower half only", [] { return ImageBuilder(0x100000).modules(5).build(); }},
        {"1 MB, both halves",
         [] {
             ImageBuilder image(0x100000);
             image.modules(4).at(0x80100).modules(40);
             return image.build();
         }},
        {"1 MB, texts with line breaks and Latin-1 signs",
         [] {
             ImageBuilder image(0x100000);
             // The space after \xA9 also ends the escape. A hex escape takes in all hex digits
             // that follow, and the c of custom would be one.
             image.module({.name = "\xA9 custom.library", .idString = "custom 1.0\r\n"});
             return image.build();
         }},
    };
    for (const Accepted& c : images) {
        SCOPED_TRACE(c.name);
        const std::vector<std::uint8_t> bytes = c.image();
        const RomStructure structure = describeStructure(bytes);
        const AnalysisOutcome exact = analyseImageBytes(bytes);
        ASSERT_TRUE(exact.succeeded()) << exact.failureText();
        const ModuleTable& table = exact.value().modules;
        // Holds pointers into structure, which therefore has to outlive the list and stay
        // unchanged.
        std::vector<const StructureModule*> found;
        for (const StructureRom& rom : structure.roms) {
            for (const StructureModule& module : rom.modules)
                found.push_back(&module);
        }
        // The loop indexes both lists with one counter, so a different length has to end the test
        // here.
        ASSERT_EQ(found.size(), table.size());
        for (std::size_t k = 0; k < table.size(); ++k) {
            SCOPED_TRACE(k);
            EXPECT_EQ(found[k]->offset, table[k].startOffset);
            EXPECT_EQ(found[k]->address, table[k].address);
            EXPECT_EQ(found[k]->type, table[k].type);
            EXPECT_EQ(found[k]->priority, table[k].priority);
            EXPECT_EQ(found[k]->name, table[k].name);
            // The exact analysis cuts its copy at the first line break; the structure keeps it.
            EXPECT_EQ(found[k]->idString.substr(0, table[k].idString.size()), table[k].idString);
            ASSERT_TRUE(found[k]->endSkipInside);
        }
    }
}

// Where the two scans part by design: a tag at an odd offset is one for the exact scan, which
// looks at every byte, but not for the boot scan, which reads words.
TEST(RomStructure, OddOffsetTagIsTheExactScansOnly) {
    // A 1 MB image, because its modules are not counted and two of them pass the exact analysis.
    ImageBuilder builder(0x100000);
    builder.modules(1);
    // Well formed apart from its place: the tag points at itself, its texts are at 0x301 + 0x40 =
    // 0x341 and 0x301 + 0x60 = 0x361, and it starts after the first module's end. Its odd offset
    // is thus the one thing that can separate the scans.
    builder.tag(0x301, tagAt(builder, 0x301)).text(0x341, "odd.library").text(0x361, "odd 1.0");
    const std::vector<std::uint8_t> bytes = builder.build();
    const AnalysisOutcome exact = analyseImageBytes(bytes);
    ASSERT_TRUE(exact.succeeded()) << exact.failureText();
    EXPECT_EQ(exact.value().modules.size(), 2u);
    EXPECT_EQ(describeStructure(bytes).moduleCount(), 1u);
}

}  // namespace
}  // namespace vindle
