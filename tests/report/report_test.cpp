// SPDX-License-Identifier: MIT
#include "report/report.h"
#include "sequence/analysis.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "tests/support/file_bytes.h"
#include "tests/support/image_builder.h"

namespace vindle {
namespace {

using testing::readFile;

// Checks the text report of an analysed image, from a single module line up to the file on disk.
// The line test feeds hand-made modules to composeModuleLine; the Report fixture runs the real
// analysis over a built image once per test and hands its result to composeReport and writeReport.
// What is written must equal what composeReport returns, so the layout is checked on the string
// alone and the file tests only compare bytes.
ResidentModule module(std::uint32_t address, std::string name, std::string idString) {
    ResidentModule m;
    m.address = address;
    m.name = std::move(name);
    m.idString = std::move(idString);
    return m;
}

TEST(ReportLine, PadsNumberAddressAndName) {
    struct Case {
        std::size_t k;
        ResidentModule module;
        const char* line;
    };
    // k counts from 0 and is printed as k + 1 in two places, so 44 gives "45:". The address is
    // right-aligned in six places and the name is filled up to 32, followed by two blanks.
    // Adjacent literals keep a hex escape from swallowing the letter after it.
    const Case cases[] = {
        {0, module(0xF800B6, "exec.library", "exec 40.10 (15.7.93)"),
         " 1: F800B6  exec.library                      exec 40.10 (15.7.93)\r\n"},
        {44, module(0x1234, "x", "y"), "45:   1234  x                                 y\r\n"},
        {9, module(0xFC0000, std::string(32, 'n'), ""),
         "10: FC0000  nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn  \r\n"},
        // Image texts are bytes and pass unchanged.
        {69,
         module(0xE00010, "copy\xA9",
                "\xAB"
                "a\xBB"),
         "70: E00010  copy\xA9                             \xAB"
         "a\xBB\r\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(composeModuleLine(c.k, c.module), c.line);
}

class Report : public ::testing::Test {
protected:
    void SetUp() override {
        AnalysisOutcome outcome = analyseImageBytes(
            testing::ImageBuilder().storedChecksum(0x9FDEEEF6).modules(43).build());
        // A fatal failure here keeps the test body from running, so no test sees an empty result.
        ASSERT_TRUE(outcome.succeeded()) << outcome.failureText();
        result = std::move(outcome).value();
    }
    AnalysisResult result;
};

TEST_F(Report, IsTheSummaryThenOneLinePerModule) {
    const std::string report = composeReport(result);
    const std::string head =
        "Kickstart 3.1 (40.63) for Amiga 500/600/2000\r\nSize: 512 kB\r\nYear: 1993 \r\n"
        "Checksum: OK (9FDEEEF6)\r\nResident modules: 43\r\n\r\n";
    ASSERT_EQ(report.substr(0, head.size()), head);
    const std::string lines = report.substr(head.size());
    EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 43);
    // A line is 4 + 6 + 2 + 32 + 2 characters before the ID string, 22 for that string and 2 for
    // the line end: 70.
    EXPECT_EQ(lines.substr(0, 70),
              " 1: F80100  module01.library                  module01 40.1 (1.5.93)\r\n");
    // Modules lie 0x100 apart: F80100 + 42 * 0x100 = F82B00 for the last.
    EXPECT_EQ(lines.substr(lines.size() - 70),
              "43: F82B00  module43.library                  module43 40.1 (1.5.93)\r\n");
}

TEST_F(Report, WritesTheComposedBytesAndReplacesAnOldFile) {
    // The old file is longer than the report, so bytes left over from it would show in the
    // comparison.
    const std::string path =
        testing::writeTempFile("report.txt", std::vector<std::uint8_t>(9000, 'z'));
    ASSERT_FALSE(writeReport(path, result).has_value());
    EXPECT_EQ(readFile(path), composeReport(result));
    ASSERT_FALSE(writeReport(path, result).has_value());
    EXPECT_EQ(readFile(path), composeReport(result));
}

TEST_F(Report, FailuresCarryTheReportCaption) {
    struct Case {
        std::string path;
        const char* text;
    };
    std::vector<Case> cases = {
        {testing::tempPath("missing-folder/report.txt"),
         "Can't open this file for write.\nMaybe its used by other program."},
        {testing::tempPath(""),
         "Can't open this file for write.\nMaybe its used by other program."},
    };
    // A disk that is full: a device of Linux alone.
    if (std::filesystem::is_character_file("/dev/full")) {
        cases.push_back(
            {"/dev/full", "Can't write data to this file.\nMaybe disk has read/write errors."});
    }
    for (const Case& c : cases) {
        const auto failure = writeReport(c.path, result);
        ASSERT_TRUE(failure.has_value()) << c.path;
        EXPECT_EQ(failure->caption, "Error saving report file");
        EXPECT_EQ(failure->text, c.text);
    }
    EXPECT_FALSE(std::filesystem::exists(testing::tempPath("missing-folder")));
}

}  // namespace
}  // namespace vindle
