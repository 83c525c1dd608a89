// SPDX-License-Identifier: MIT
#include "sequence/analysis.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "base/failure_texts.h"
#include "tests/support/catalogue_keys.h"
#include "tests/support/image_builder.h"

namespace vindle {
namespace {

using testing::catalogueKeys;
using testing::ChecksumFix;
using testing::ImageBuilder;

// Builds ROM images in memory with ImageBuilder, runs them through the analysis and checks either
// the result and its summary or the failure's kind and text. The builder's defaults plus
// modules(43) make a 512 KB image that is accepted, so a test sets just the fields it is about.
// The tests then cover the order of the checks, 1 MB images, two analyses in a row, and who holds
// the bytes once an image is accepted or refused.
TEST(Analysis, TheRow25ExampleIsAcceptedWithItsSummary) {
    ImageBytes bytes = ImageBuilder().storedChecksum(0x9FDEEEF6).modules(43).build();
    // Read before the move gives the bytes away. Finding the same address in the result later
    // shows that the block was handed on and not copied.
    const std::uint8_t* block = bytes.data();
    AnalysisOutcome outcome = analyseImageBytes(std::move(bytes));
    ASSERT_TRUE(outcome.succeeded()) << outcome.shownFailureText();
    const AnalysisResult& result = outcome.value();

    EXPECT_EQ(result.image.buffer.data(), block) << "the image is analysed where it was read";
    EXPECT_EQ(result.romIndex, kick3_1_40_63);
    EXPECT_EQ(result.variantCode, 0u);
    EXPECT_EQ(result.storedChecksum, 0x9FDEEEF6u);
    EXPECT_EQ(result.halfOffset, 0u);
    EXPECT_EQ(result.image.size, 0x80000u);
    EXPECT_FALSE(result.image.isExtended);
    EXPECT_EQ(result.modules.size(), 43u);
    // The builder puts its first module at offset 0x100, and the image is mapped at 0xF80000, so
    // the address is 0xF80100.
    EXPECT_EQ(result.modules.front().address, 0xF80100u);
    EXPECT_EQ(result.verdict, ChecksumVerdict::Ok);
    EXPECT_EQ(result.summaryProper(),
              "Kickstart 3.1 (40.63) for Amiga 500/600/2000\r\nSize: 512 kB\r\nYear: 1993 \r\n"
              "Checksum: OK (9FDEEEF6)\r\n");
    EXPECT_EQ(result.modulesLine, "Resident modules: 43\r\n\r\n");
    EXPECT_EQ(result.summaryText, std::string(result.summaryProper()) + result.modulesLine);
}

TEST(Analysis, AWrongRomChecksumIsAFindingNotAFailure) {
    // ChecksumFix::Wrong leaves the ROM sum incorrect while key, signature and module count stay
    // right. The outcome still succeeds and the verdict carries the bad sum, unlike a stored
    // checksum that a row with variants does not list, which is a failure.
    AnalysisOutcome outcome = analyseImageBytes(
        ImageBuilder().storedChecksum(0x1234).modules(43).checksum(ChecksumFix::Wrong).build());
    ASSERT_TRUE(outcome.succeeded()) << outcome.shownFailureText();
    EXPECT_EQ(outcome.value().verdict, ChecksumVerdict::Bad);
    EXPECT_EQ(outcome.value().verdictText, "BAD (00001234");
}

TEST(Analysis, StopsAtTheFirstFailingStage) {
    const std::string unknownVersion =
        "\nUnknown Kickstart version (bytes 12-19).\nOnly original Kickstarts are supported.";
    struct Case {
        const char* what;
        ImageBytes bytes;
        std::string text;
    };
    // Some cases carry two defects, so that the text tells which check came first. An unknown key
    // with a zeroed signature reports the version, so the key is checked before the signature. A
    // bad signature in an image without modules reports the signature, so that check precedes the
    // scan.
    const Case cases[] = {
        {"wrong size", ImageBytes(1000),
         "\nWrong size of file.\nOnly 256/512kB/1MB Kickstarts are supported."},
        {"unknown key before a bad signature",
         ImageBuilder().key({1, 2, 3, 4, 5, 6, 7, 8}).signature({0, 0, 0, 0}).modules(43).build(),
         unknownVersion},
        {"a 256 KB image of no known release",
         ImageBuilder(0x40000).bytes(12, {0, 0, 0, 0, 0, 0, 0, 0}).build(), unknownVersion},
        {"bad signature before the scan",
         ImageBuilder().signature({0x11, 0x11, 0x4E, 0xF8}).build(),
         "\nWrong Kickstart signature (bytes 0-3).\nThis is not Kickstart image."},
        {"unlisted checksum of a row with variants",
         ImageBuilder()
             .key(catalogueKeys[kick3_0_39_106])
             .storedChecksum(0xDEADBEEF)
             .modules(43)
             .build(),
         "\nBad checksum (DEADBEEF) for this version.\nOnly original Kickstarts are supported."},
        {"no modules", ImageBuilder().build(),
         "\nResident modules not found.\nThis is not Kickstart image."},
        {"too few modules", ImageBuilder().modules(42).build(),
         "\nWrong number of resident modules.\nOnly original Kickstarts are supported."},
        // The texts that name an offset begin on the box's first line.
        {"a tag of another mapping", ImageBuilder().base(0xFC0000).modules(43).build(),
         "Invalid Kickstart base address.\nMaybe image is corrupted.\nOffset: 000102"},
    };
    // Every one of them is a text the window measures for its information box, which lists them
    // with the values filled in that the cases give.
    const std::vector<FailureText> listed = informationBoxFailureTexts(0xDEADBEEF, 0x102);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AnalysisOutcome outcome = analyseImageBytes(c.bytes);
        // A failed ASSERT leaves the whole test, so the cases after it do not run; the failure
        // text is read only once a failure is certain.
        ASSERT_FALSE(outcome.succeeded());
        EXPECT_EQ(outcome.shownFailureText(), c.text);
        // Text and starting line must match in the same entry, since both decide what the box
        // shows.
        EXPECT_TRUE(std::ranges::any_of(listed, [&](const FailureText& text) {
            return text.text == outcome.failureText() && text.start == outcome.failureStart();
        }));
        // The text itself carries no empty first line: that is added where it is shown.
        ASSERT_FALSE(outcome.failureText().empty());
        EXPECT_NE(outcome.failureText().front(), '\n');
        // The expected text of a case starts with a newline exactly when the failure starts on the
        // second line. "Invalid Kickstart base address." has none, so its start must be another
        // one.
        EXPECT_EQ(outcome.failureStart() == TextStart::SecondLine, c.text.front() == '\n');
    }
}

TEST(Analysis, OneMegabyteImagesAreCustomKickstartsKeyedByTheirUpperHalf) {
    struct Case {
        const char* what;
        // Kept as a builder and not as finished bytes, because the loop still adds the modules and
        // the stored checksum. Those calls change the builder, which is why the cases are not
        // const.
        ImageBuilder builder;
        unsigned romIndex;
        const char* firstLine;
    };
    Case cases[] = {
        {"no key matches", ImageBuilder(0x100000).key({9, 9, 9, 9, 9, 9, 9, 9}), unknownRomIndex,
         "Custom Kickstart unknown version\r\n"},
        {"a key at offset 12 only",
         ImageBuilder(0x100000)
             .key({9, 9, 9, 9, 9, 9, 9, 9})
             .bytes(12, {0, 0x28, 0, 0x3F, 0, 0x28, 0, 0x0A}),
         unknownRomIndex, "Custom Kickstart unknown version\r\n"},
        {"the key of 3.1 (40.63) at 0x8000C", ImageBuilder(0x100000), kick3_1_40_63,
         "Custom Kickstart 3.1 (40.63)\r\n"},
        {"a row whose label its variants supply",
         ImageBuilder(0x100000).key(catalogueKeys[kick3_1_4_46_143]), kick3_1_4_46_143,
         "Custom Kickstart \r\n"},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Seven modules where a 512 KB image of the row would need another count: 1 MB images
        // are not counted.
        AnalysisOutcome outcome = analyseImageBytes(c.builder.modules(7).storedChecksum(1).build());
        ASSERT_TRUE(outcome.succeeded()) << outcome.shownFailureText();
        const AnalysisResult& result = outcome.value();
        EXPECT_EQ(result.romIndex, c.romIndex);
        // Holds for the last case too: its row has variants, but a 1 MB image selects none, so the
        // label stays empty and the first line ends after "Kickstart ".
        EXPECT_EQ(result.variantCode, 0u);
        EXPECT_EQ(result.verdict, ChecksumVerdict::Ok);
        EXPECT_EQ(
            result.summaryProper(),
            std::string(c.firstLine) + "Size: 1 MB\r\nYear: ----\r\nChecksum: OK (00000001)\r\n");
        // The first module lies at offset 0x100, in the lower half, which is thus mapped at
        // 0xE00000. The key that names the release comes from the upper half, at 0x8000C.
        EXPECT_EQ(result.modules.front().address, 0xE00100u);
    }
}

TEST(Analysis, NothingOfOneAnalysisReachesTheNext) {
    // A 512 KB pre-release of 2.04 (37.175) completes its entry and sets a variant; a 1 MB image of the
    // same row analysed next still has the stored row's empty label.
    ImageBuilder prerelease;
    prerelease.key(catalogueKeys[kick2_04_37_175])
        .storedChecksum(0x73B3210E)
        .base(0x200000)
        .modules(40);
    // This run must come first. It is the one that fills in a label and a variant code, so in the
    // reverse order the test would pass even if the analysis wrote into the shared catalogue row.
    AnalysisOutcome first = analyseImageBytes(prerelease.build());
    ASSERT_TRUE(first.succeeded()) << first.shownFailureText();
    EXPECT_EQ(first.value().effectiveEntry.versionLabel, "2.04 pre (37.175)");
    EXPECT_EQ(first.value().variantCode, 1u);

    AnalysisOutcome second = analyseImageBytes(
        ImageBuilder(0x100000).key(catalogueKeys[kick2_04_37_175]).modules(3).build());
    ASSERT_TRUE(second.succeeded()) << second.shownFailureText();
    EXPECT_EQ(second.value().effectiveEntry.versionLabel, "");
    EXPECT_EQ(second.value().variantCode, 0u);
}

TEST(Analysis, AnalysingAFileGivesTheResultOfItsBytesUntilReleased) {
    const ImageBytes bytes = ImageBuilder().modules(43).build();
    AnalysisOutcome fromFile = analyseImage(testing::writeTempFile("whole.rom", bytes));
    ASSERT_TRUE(fromFile.succeeded()) << fromFile.shownFailureText();
    AnalysisOutcome fromBytes = analyseImageBytes(bytes);
    EXPECT_EQ(fromFile.value().summaryText, fromBytes.value().summaryText);
    EXPECT_EQ(fromFile.value().modules, fromBytes.value().modules);

    // Moves the result out of the outcome, so fromFile is compared before this and not used after
    // it. The optional lets releaseImage leave the holder empty.
    std::optional<AnalysisResult> held = std::move(fromFile).value();
    releaseImage(held);
    EXPECT_FALSE(held.has_value());
}

// A caller that looks further at refused files gets the bytes the analysis read back, and only
// then: not for an accepted image (the result owns them), nor for a file never read whole. Every
// failure says its kind beside its text.
TEST(Analysis, ARefusedImageHandsItsBytesBack) {
    const ImageBytes refusedImage =
        ImageBuilder().key({1, 2, 3, 4, 5, 6, 7, 8}).modules(43).build();
    const ImageBytes acceptedImage = ImageBuilder().modules(43).build();

    const ImageAnalysis refused =
        analyseImageFile(testing::writeTempFile("refused.rom", refusedImage));
    EXPECT_FALSE(refused.outcome.succeeded());
    EXPECT_EQ(refused.outcome.failureKind(), FailureKind::RefusedByCheck);
    // Guards the dereference below, which needs a value.
    ASSERT_TRUE(refused.refusedBytes.has_value());
    EXPECT_EQ(*refused.refusedBytes, refusedImage);

    const ImageAnalysis accepted =
        analyseImageFile(testing::writeTempFile("accepted.rom", acceptedImage));
    EXPECT_TRUE(accepted.outcome.succeeded());
    EXPECT_FALSE(accepted.refusedBytes.has_value());

    const ImageAnalysis shortFile =
        analyseImageFile(testing::writeTempFile("short.rom", ImageBytes(1000, 0)));
    EXPECT_EQ(shortFile.outcome.failureKind(), FailureKind::WrongSize);
    EXPECT_FALSE(shortFile.refusedBytes.has_value());
    // No file of this name is written, so opening it fails before any size can be judged.
    EXPECT_EQ(analyseImage(testing::tempPath("no-such.rom")).failureKind(),
              FailureKind::CannotOpen);
    EXPECT_EQ(analyseImageBytes(ImageBytes(1000, 0)).failureKind(), FailureKind::WrongSize);

    // The same rule for bytes already in memory: a refusal returns them beside the outcome, and an
    // accepted image keeps them in its result's buffer.
    const ImageAnalysis held = analyseImageKeeping(refusedImage);
    EXPECT_FALSE(held.outcome.succeeded());
    ASSERT_TRUE(held.refusedBytes.has_value());
    EXPECT_EQ(*held.refusedBytes, refusedImage);
    const ImageAnalysis taken = analyseImageKeeping(acceptedImage);
    ASSERT_TRUE(taken.outcome.succeeded());
    EXPECT_FALSE(taken.refusedBytes.has_value());
    EXPECT_EQ(taken.outcome.value().image.buffer, acceptedImage);
}

}  // namespace
}  // namespace vindle
