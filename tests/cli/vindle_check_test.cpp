// SPDX-License-Identifier: MIT
// End-to-end tests of vindle-check: the built program runs on images from the test builder, and
// its output is compared with the analysis the window runs on the same files. Those that need a
// POSIX system's own means (limits, pipes that close, terminals) are in vindle_check_posix_test.cpp.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "forms/byte_swap.h"
#include "forms/cd32_order.h"
#include "forms/combined.h"
#include "forms/encrypted.h"
#include "forms/even_odd.h"
#include "forms/halves.h"
#include "forms/repeated.h"
#include "forms/split.h"
#include "identity/hashes.h"
#include "modules/module_details.h"
#include "report/report.h"
#include "sequence/analysis.h"
#include "tests/cli/vindle_check_fixture.h"
#include "tests/support/catalogue_keys.h"
#include "tests/support/image_builder.h"
#include "tests/support/program_run.h"

namespace vindle {
namespace {

// Runs the built vindle-check as a separate process on images made by the test builder, then
// compares its standard output, standard error and exit status with literal texts or with what the
// library gives for the same file in this process. The fixture makes a fresh folder with its stock
// images before a test body starts, so a test may rename, overwrite or damage them freely. Two
// parameterised suites feed tables of command lines through one body; the later tests build on a
// derived fixture that adds images to be swapped, split, repeated or encrypted. JSON output goes
// through small helpers that parse it line by line and keep the member order, so that order is
// tested as well.
struct StatusCase {
    // Becomes the last part of the test's name through the lambda at the end of the instantiation,
    // so it must be unique in the table and made of letters, digits and underscores.
    const char* name;
    // Handed to the program as they stand. File names are relative, because the program runs
    // inside the test's folder, and come back in the output just as they were given.
    std::vector<std::string> arguments;
    int status;
    // The complete standard output, compared for equality: an empty string here states that
    // nothing at all may be printed.
    std::string out;
    // The complete standard error, compared in the same way, so a stray warning fails the case.
    std::string err;
};

// googletest finds this by argument-dependent lookup, so it must stay in the namespace of
// StatusCase. Without it a failing case would be shown as a dump of the object's bytes instead of
// its name.
void PrintTo(const StatusCase& c, std::ostream* os) {
    *os << c.name;
}

// Joins the folder fixture with the table parameter. Parameterised suites and tests have a slash
// in their names, as in Cases/VindleCheckStatus; the fixture's SetUp turns it into a hyphen before
// it names the folder, so that cases do not end up in nested folders.
class VindleCheckStatus : public VindleCheckTest,
                          public ::testing::WithParamInterface<StatusCase> {};

// The three comparisons are EXPECT and not ASSERT, so one failing case shows its output, its
// messages and its status together.
TEST_P(VindleCheckStatus, PrintsOneLinePerFileAndSetsTheExitStatus) {
    const StatusCase& c = GetParam();
    const RunResult result = run(c.arguments);
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.err, c.err);
    EXPECT_EQ(result.status, c.status);
}

// Follows the message when the options themselves do not fit together or a needed one is missing.
// It begins with a line feed because it is joined directly to the message. OutputWithTwoImages has
// the same status 2 but no hint: there the options are well formed and the number of files is what
// does not fit.
const std::string usageHint = "\nRun with --help for more information.\n";

// The table fixes three exit statuses: 0 when the files checked are good, 1 when one of them is
// bad or refused, 2 when the command or the run itself fails. A missing path gives 2 although
// ok.rom before it was checked and printed, so 2 outranks the verdicts. Quiet runs print nothing
// and keep the status. The okLine and badLine constants are plain character pointers, hence the
// std::string around the first of a sum: two pointers cannot be added.
INSTANTIATE_TEST_SUITE_P(
    Cases, VindleCheckStatus,
    ::testing::Values(
        StatusCase{"Ok", {"ok.rom"}, 0, okLine, ""},
        StatusCase{"OkAndBad", {"ok.rom", "bad.rom"}, 1, std::string(okLine) + badLine, ""},
        StatusCase{"RefusedFilesGoOn",
                   {"unknown.rom", "short.rom", "ok.rom"},
                   1,
                   std::string(unknownLine) + shortLine + okLine,
                   ""},
        // The scanner's texts begin without a line feed; the line reads the same.
        StatusCase{"RefusedWithoutLeadingLineFeed",
                   {"corrupt.rom"},
                   1,
                   "corrupt.rom: refused  Invalid Kickstart base address. Maybe image is "
                   "corrupted. Offset: 000102  [boot scan: 43 resident modules, ROM checksum "
                   "right]\n",
                   ""},
        StatusCase{"AnnotationAndCustomForm",
                   {"hack.rom", "custom.rom"},
                   0,
                   "hack.rom: OK  Kickstart 3.5 (40.71) for Amiga 4000, 512 kB, 1996 (hack), 42 "
                   "resident modules\n"
                   "custom.rom: OK  Custom Kickstart 3.1 (40.63), 1 MB, 1 resident module\n",
                   ""},
        // Opening a pipe would wait for a writer; it is refused like any file of the wrong size.
        StatusCase{"PipeIsNotOpened",
                   {"pipe"},
                   1,
                   "pipe: refused  Wrong size of file. Only 256/512kB/1MB Kickstarts are "
                   "supported.\n",
                   ""},
        StatusCase{"FolderWithoutRecursion",
                   {"."},
                   2,
                   "",
                   "vindle-check: .: a folder; give -r to check the files in it\n"},
        StatusCase{"QuietOk", {"-q", "ok.rom"}, 0, "", ""},
        StatusCase{"QuietBad", {"--quiet", "ok.rom", "bad.rom"}, 1, "", ""},
        StatusCase{"AMissingPathIsReportedAndTheRunGoesOn",
                   {"ok.rom", "missing.rom"},
                   2,
                   "ok.rom: OK  Kickstart 3.1 (40.63) for Amiga 500/600/2000, 512 kB, 1993, 43 "
                   "resident modules\n",
                   "vindle-check: missing.rom: no such file or folder\n"},
        StatusCase{"NoPath", {}, 2, "", "vindle-check: PATH is required" + usageHint},
        StatusCase{"TwoModes",
                   {"--json", "--report", "ok.rom"},
                   2,
                   "",
                   "vindle-check: --report excludes --json" + usageHint},
        StatusCase{
            "OutputWithoutMode",
            {"-o", "x.txt", "ok.rom"},
            2,
            "",
            "vindle-check: -o,--output needs --report, --extract or --normalise" + usageHint},
        StatusCase{"OutputWithTwoImages",
                   {"--report", "-o", "x.txt", "ok.rom", "bad.rom"},
                   2,
                   "",
                   "vindle-check: -o and --extract work on exactly one image, but 2 files are to "
                   "be checked\n"},
        StatusCase{"Version", {"--version"}, 0, "vindle-check 1.11\n", ""}),
    [](const ::testing::TestParamInfo<StatusCase>& info) { return info.param.name; });

TEST_F(VindleCheckTest, OutputThatCannotBeWrittenEndsTheRunWithStatus2) {
    // Writes to /dev/full fail with "no space left", which makes an output error repeatable
    // without filling a disk. Standard output goes to that device, so there is no text of it to
    // compare.
    const RunResult result = run({"ok.rom", "bad.rom"}, "/dev/full");
    EXPECT_EQ(result.err,
              "vindle-check: cannot write the results to standard output: No space left on "
              "device\n");
    // With output that could be written, bad.rom would make this 1. The value 2 shows that lost
    // results outrank a bad image.
    EXPECT_EQ(result.status, 2);
}

// Builds a folder tree with one file for each reason to check, refuse, pass over or ignore an
// entry, and walks it with -r.
TEST_F(VindleCheckTest, RecursiveChecksImageSizedFilesInSortedPathOrder) {
    const fs::path roms = folder_ / "roms";
    fs::create_directories(roms / "a");
    fs::create_directories(folder_ / "elsewhere");
    // The stock images are moved, not rebuilt, so the walk meets a good image at the top level and
    // a bad one a level below.
    fs::rename(folder_ / "ok.rom", roms / "b.rom");
    fs::rename(folder_ / "bad.rom", roms / "a" / "z.rom");
    // The name a.rom beside the folder a pins down what sorted means: the paths are compared as
    // whole strings. A full stop (2E) comes before a slash (2F), so roms/a.rom is printed before
    // roms/a/z.rom; comparing folder by folder would put a/z.rom first.
    fs::copy_file(roms / "b.rom", roms / "a.rom");
    writeFile(roms / "c.rom", std::vector<std::uint8_t>(0x40000, 0));  // 256 KB, no known key
    writeFile(roms / "notes.txt", std::string("kickstart notes\n"));
    // One byte more than 512 KB: a near miss, which has to be passed over like the text file and
    // the empty one.
    writeFile(roms / "big.bin", std::vector<std::uint8_t>(0x80001, 0));
    writeFile(roms / "empty.rom", std::string());
    // This image can be reached from roms only through the linked folder made next. It does not
    // appear in the expected output, so the walk does not follow links to folders. The link's
    // target is relative to the folder that holds the link, hence the two dots.
    fs::copy_file(roms / "b.rom", folder_ / "elsewhere" / "linked.rom");
    fs::create_directory_symlink("../elsewhere", roms / "link");
    // A pipe with an image's name ending: opening it to read would block until a writer came. It
    // must neither be printed nor be counted among the files passed over.
    ASSERT_TRUE(testing::makeNamedPipe(roms / "pipe.rom"));

    const RunResult result = run({"-r", "roms"});
    // The refusal of c.rom has no boot scan part, unlike that of unknown.rom elsewhere: its bytes
    // are all zero, so there is no module to find.
    EXPECT_EQ(result.out,
              "roms/a.rom: OK  Kickstart 3.1 (40.63) for Amiga 500/600/2000, 512 kB, 1993, 43 "
              "resident modules\n"
              "roms/a/z.rom: BAD  Kickstart 3.1 (40.63) for Amiga 500/600/2000, 512 kB, 1993, 43 "
              "resident modules\n"
              "roms/b.rom: OK  Kickstart 3.1 (40.63) for Amiga 500/600/2000, 512 kB, 1993, 43 "
              "resident modules\n"
              "roms/c.rom: refused  Unknown Kickstart version (bytes 12-19). Only original "
              "Kickstarts are supported.\n");
    // notes.txt, big.bin and empty.rom: no image or form has their sizes.
    EXPECT_EQ(result.err,
              "vindle-check: 3 files were passed over: no image or form has its size\n");
    // The bad z.rom and the refused c.rom make this 1. The message about files passed over goes to
    // standard error but does not raise the status to 2.
    EXPECT_EQ(result.status, 1);

    // A file named on the command line is checked whatever its size.
    const RunResult named = run({"-r", "roms/notes.txt"});
    // The same notes.txt that the walk passed over gets a line of its own here, although -r is
    // given again.
    EXPECT_EQ(named.out,
              "roms/notes.txt: refused  Wrong size of file. Only 256/512kB/1MB Kickstarts are "
              "supported.\n");
    EXPECT_EQ(named.status, 1);
}

// Runs the same command with one thread and with eight and compares output, messages and status,
// so results that arrive in another order must still be printed in the order of the paths.
TEST_F(VindleCheckTest, ParallelRunsPrintTheSerialRunsBytes) {
    // Enough files of every kind that threads finish out of order.
    const fs::path roms = folder_ / "many";
    fs::create_directories(roms);
    // The three conditions below depend on k modulo 3, 4 and 5. These have no common factor and 3
    // * 4 * 5 is 60, so the 60 files hold each combination of size, checksum and key once per set
    // of remainders. For example k = 17 leaves 2, 1 and 2: a 512 KB image with 43 modules, a wrong
    // checksum and an unknown key.
    for (int k = 0; k < 60; ++k) {
        ImageBuilder image = k % 3 == 0 ? ImageBuilder(0x100000) : ImageBuilder();
        // The 1 MB images get one to five modules, so that their reports differ in length: k = 3
        // gives 1 + 3 = 4 modules and k = 9 gives 1 + 4 = 5.
        image.modules(k % 3 == 0 ? 1 + k % 5 : 43);
        if (k % 4 == 1) image.checksum(ChecksumFix::Wrong);
        if (k % 5 == 2) image.key({1, 2, 3, 4, 5, 6, 7, 8});
        writeFile(roms / (std::string("k").append(std::to_string(k)).append(".rom")),
                  image.build());
    }
    // The empty list stands for the default output, one line per file. The other modes differ in
    // how much they print for a file and in whether a refusal goes to standard output or to
    // standard error, and both streams have to keep their order.
    for (const std::vector<std::string>& mode : std::vector<std::vector<std::string>>{
             {}, {"--json"}, {"--report"}, {"-q"}, {"--structure"}, {"--structure", "--json"}}) {
        // The thread count must stay at index 2, because the parallel command is made by
        // overwriting that element. Two named files follow the folder, so the order has to hold
        // across arguments too and not just within the walk.
        std::vector<std::string> serial{"-r", "-j", "1", "many", "ok.rom", "short.rom"};
        serial.insert(serial.end(), mode.begin(), mode.end());
        std::vector<std::string> parallel = serial;
        // Replaces the "1" after -j by "8"; all else in the two commands is equal.
        parallel[2].assign(1, '8');
        const RunResult one = run(serial);
        const RunResult eight = run(parallel);
        EXPECT_EQ(eight.out, one.out);
        EXPECT_EQ(eight.err, one.err);
        EXPECT_EQ(eight.status, one.status);
        // Guards against both runs failing alike, for example with 2 for a refused option and two
        // equal but empty outputs. The value is 1 because short.rom is refused in each mode.
        EXPECT_EQ(one.status, 1);
    }
    // The default is the cores available, with the same bytes.
    EXPECT_EQ(run({"-r", "many", "--json"}).out, run({"-r", "-j", "1", "many", "--json"}).out);
}

// Takes composeReport on an analysis made in this process as the reference, so the program and the
// library cannot drift apart by a single byte.
TEST_F(VindleCheckTest, ReportIsTheWindowsReportByteForByte) {
    const std::string okReport = composeReport(analysed("ok.rom"));
    const std::string badReport = composeReport(analysed("bad.rom"));
    // Checks the reference itself: two reports without a module list would also be equal. The
    // first module lies at offset 100 of an image mapped at F80000, hence F80100.
    ASSERT_NE(okReport.find("\r\n 1: F80100  module01.library"), std::string::npos);

    // The refused file stands between two accepted ones to show that the reports follow each other
    // with nothing in between. The refusal goes to standard error, so standard output holds report
    // bytes alone.
    const RunResult printed = run({"--report", "ok.rom", "unknown.rom", "bad.rom"});
    EXPECT_EQ(printed.out, okReport + badReport);
    EXPECT_EQ(printed.err,
              "vindle-check: unknown.rom: refused  Unknown Kickstart version (bytes 12-19). Only "
              "original Kickstarts are supported.\n");
    EXPECT_EQ(printed.status, 1);

    // With -o the report goes to the file, and a successful run prints nothing on either stream.
    const RunResult saved = run({"--report", "-o", "report.txt", "ok.rom"});
    EXPECT_EQ(saved.out, "");
    EXPECT_EQ(saved.err, "");
    EXPECT_EQ(saved.status, 0);
    EXPECT_EQ(readFile(folder_ / "report.txt"), okReport);

    // An existing report is replaced only with --force.
    const RunResult kept = run({"--report", "-o", "report.txt", "bad.rom"});
    EXPECT_EQ(kept.err, "vindle-check: report.txt exists; give --force to replace it\n");
    EXPECT_EQ(kept.status, 2);
    // The refused run was for bad.rom, whose report differs, so a file that had been overwritten
    // in spite of the message would show here.
    EXPECT_EQ(readFile(folder_ / "report.txt"), okReport);

    const RunResult forced = run({"--report", "-o", "report.txt", "--force", "bad.rom"});
    EXPECT_EQ(forced.err, "");
    // The write succeeded, and still the status is 1: it gives the verdict on bad.rom, not the
    // outcome of saving.
    EXPECT_EQ(forced.status, 1);
    EXPECT_EQ(readFile(folder_ / "report.txt"), badReport);
}

// Splits the output at line feeds and parses each piece, so a line that is not complete JSON
// throws and fails the test. The text is expected to end in a line feed: for two lines "{}" the
// feeds are at 2 and 5, and start moves from 0 to 3 to 6, the size, which ends the loop. The
// ordered type keeps the members as they were written; the plain json type would sort them.
std::vector<nlohmann::ordered_json> jsonLines(const std::string& out) {
    std::vector<nlohmann::ordered_json> lines;
    std::size_t start = 0;
    while (start < out.size()) {
        const std::size_t end = out.find('\n', start);
        lines.push_back(nlohmann::ordered_json::parse(out.substr(start, end - start)));
        start = end + 1;
    }
    return lines;
}

// Gives the member names in the order of the text, so that a comparison with a list checks
// presence, absence and order at once.
std::vector<std::string> keysOf(const nlohmann::ordered_json& object) {
    std::vector<std::string> keys;
    for (const auto& item : object.items())
        keys.push_back(item.key());
    return keys;
}

// Checks an accepted and a refused file in one run. In JSON mode the refusal is a line on standard
// output like the other, and standard error stays empty, unlike in report mode.
TEST_F(VindleCheckTest, JsonLinesCarryTheWindowsAnalysis) {
    // The reference for the summary, the report and the modules. The hashes and the stored
    // checksum below are taken from the file's raw bytes instead, so they do not depend on this
    // analysis.
    const AnalysisResult expected = analysed("ok.rom");
    const std::string image = readFile(folder_ / "ok.rom");

    const RunResult result = run({"--json", "ok.rom", "unknown.rom"});
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.status, 1);
    const std::vector<nlohmann::ordered_json> lines = jsonLines(result.out);
    // ASSERT, because the lines are indexed below.
    ASSERT_EQ(lines.size(), 2u);

    const nlohmann::ordered_json& ok = lines[0];
    // A member added, dropped or moved fails here, so a change of the JSON format has to be made
    // in this list as well.
    EXPECT_EQ(keysOf(ok), (std::vector<std::string>{
                              "path", "accepted", "romIndex", "variantCode", "release", "model",
                              "year", "annotation", "extended", "fileSize", "storedChecksum",
                              "verdict", "summary", "report", "modules", "crc32", "md5", "sha1",
                              "known"}));
    EXPECT_EQ(ok["path"], "ok.rom");
    EXPECT_EQ(ok["accepted"], true);
    // The braces turn the catalogue's constant into a plain unsigned number, which is what the
    // JSON holds, without allowing a narrowing conversion.
    EXPECT_EQ(ok["romIndex"], unsigned{kick3_1_40_63});
    EXPECT_EQ(ok["variantCode"], 0);
    EXPECT_EQ(ok["release"], "3.1 (40.63)");
    EXPECT_EQ(ok["model"], "500/600/2000");
    EXPECT_EQ(ok["year"], 1993);
    EXPECT_EQ(ok["annotation"], "");
    EXPECT_EQ(ok["extended"], false);
    EXPECT_EQ(ok["fileSize"], 524288);
    // Eight hexadecimal digits and the terminating zero.
    char stored[9];
    // The stored checksum is the big-endian longword 24 bytes before the end of the image: 80000 -
    // 18 = 7FFE8 in hexadecimal. The casts matter where char is signed: a byte such as FF would
    // otherwise be widened to a negative int and printed as FFFFFFFF instead of FF.
    std::snprintf(
        stored, sizeof stored, "%02X%02X%02X%02X", static_cast<unsigned char>(image[0x7FFE8]),
        static_cast<unsigned char>(image[0x7FFE9]), static_cast<unsigned char>(image[0x7FFEA]),
        static_cast<unsigned char>(image[0x7FFEB]));
    EXPECT_EQ(ok["storedChecksum"], stored);
    EXPECT_EQ(ok["verdict"], "OK");
    EXPECT_EQ(ok["summary"], std::string(expected.summaryProper()));
    // The first line of the summary is 44 characters and CR LF, 46 in all. The literal keeps the
    // test from relying on the analysis alone, which the line before compares with.
    EXPECT_EQ(ok["summary"].get<std::string>().substr(0, 46),
              "Kickstart 3.1 (40.63) for Amiga 500/600/2000\r\n");
    EXPECT_EQ(ok["report"], composeReport(expected));
    // ASSERT, as the loop indexes this array by the positions of the expected modules.
    ASSERT_EQ(ok["modules"].size(), 43u);
    for (std::size_t k = 0; k < expected.modules.size(); ++k) {
        const ResidentModule& module = expected.modules[k];
        // Compares whole objects, so an extra or missing member fails as well as a wrong value.
        // The type name is a literal because the builder gives these modules its default type, 9,
        // which is shown as Library.
        EXPECT_EQ(ok["modules"][k], (nlohmann::ordered_json{
                                        {"name", module.name},
                                        {"idString", module.idString},
                                        {"address", module.address},
                                        {"type", module.type},
                                        {"typeName", "Library"},
                                        {"priority", module.priority},
                                        {"startOffset", module.startOffset},
                                        {"endOffset", module.endOffset},
                                    }))
            << "module " << k + 1;
    }

    // The hashes are of the file's bytes as they are on disk. The cast is needed because readFile
    // returns characters and the hash function takes bytes.
    const FileHashes okHashes =
        hashesOf(Bytes(reinterpret_cast<const std::uint8_t*>(image.data()), image.size()));
    EXPECT_EQ(ok["crc32"], okHashes.crc32);
    EXPECT_EQ(ok["md5"], okHashes.md5);
    EXPECT_EQ(ok["sha1"], okHashes.sha1);

    const std::string unknown = readFile(folder_ / "unknown.rom");
    const FileHashes unknownHashes =
        hashesOf(Bytes(reinterpret_cast<const std::uint8_t*>(unknown.data()), unknown.size()));
    // The failure text keeps its line feeds here, the leading one included, while the one-line
    // output turns the same text into a single line. A refused file still has its hashes, and
    // "known" is present as null, not left out. No "form" member appears, since unknown.rom is not
    // another form of an image.
    EXPECT_EQ(lines[1], (nlohmann::ordered_json{
                            {"path", "unknown.rom"},
                            {"accepted", false},
                            {"failureText",
                             "\nUnknown Kickstart version (bytes 12-19).\nOnly original "
                             "Kickstarts are supported."},
                            {"crc32", unknownHashes.crc32},
                            {"md5", unknownHashes.md5},
                            {"sha1", unknownHashes.sha1},
                            {"known", nullptr},
                        }));
}

// Replaces the fixture's custom.rom by one with bytes above 7F in a module's name and ID string,
// and follows them into the JSON text, the parsed values and the report.
TEST_F(VindleCheckTest, JsonDecodesImageTextsAsLatin1) {
    // 1 MB custom Kickstarts may use the guillemets and the copyright sign in their texts.
    writeFile(folder_ / "custom.rom", ImageBuilder(0x100000)
                                          .module({.name = "\xABquote\xBB.library",
                                                   .idString = "quote 1.0 \xA9 2024",
                                                   .type = 8,
                                                   .priority = -5})
                                          .module()
                                          .build());
    // Must come after the file has been written anew, as the fixture's first custom.rom has other
    // modules.
    const AnalysisResult expected = analysed("custom.rom");

    const RunResult result = run({"--json", "custom.rom"});
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.status, 0);
    // UTF-8 on the wire: U+00AB is C2 AB.
    EXPECT_NE(result.out.find("\"name\":\"\xC2\xABquote\xC2\xBB.library\""), std::string::npos)
        << result.out;
    const std::vector<nlohmann::ordered_json> lines = jsonLines(result.out);
    ASSERT_EQ(lines.size(), 1u);
    const nlohmann::ordered_json& line = lines[0];
    EXPECT_EQ(line["extended"], true);
    EXPECT_EQ(line["fileSize"], 1048576);
    EXPECT_EQ(line["release"], "3.1 (40.63)");
    EXPECT_EQ(line["model"], "500/600/2000");
    EXPECT_EQ(line["summary"], std::string(expected.summaryProper()));
    ASSERT_EQ(line["modules"].size(), 2u);
    // The parser gives back UTF-8, so the expected text is written with the code points; the
    // comparison on the raw output above has already fixed the bytes sent.
    EXPECT_EQ(line["modules"][0]["name"], "\u00ABquote\u00BB.library");
    EXPECT_EQ(line["modules"][0]["idString"], "quote 1.0 \u00A9 2024");
    EXPECT_EQ(line["modules"][0]["typeName"], "Resource");
    // The priority is a signed byte in the image; printed as unsigned it would read 251.
    EXPECT_EQ(line["modules"][0]["priority"], -5);

    // The report field is the report's bytes, each decoded the same way.
    std::string report;
    // Builds the expected text by hand instead of calling the program's own conversion. In
    // ISO-8859-1 a byte is its own code point, so those from 80 to FF need two bytes in UTF-8.
    for (char c : composeReport(expected)) {
        // Where char is signed, a byte such as A9 would be negative and pass the test for less
        // than 80 below.
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x80) {
            report += c;
        } else {
            report += static_cast<char>(0xC0 | (b >> 6));
            report += static_cast<char>(0x80 | (b & 0x3F));
        }
    }
    EXPECT_EQ(line["report"], report);
}

// Extracts one module by number and another by name and compares the files with the module bytes
// that the library cuts from the same image.
TEST_F(VindleCheckTest, ExtractWritesTheModulesBytesByNumberOrName) {
    // Two modules with names of their own and one with a length of its own; the 41 that follow
    // bring the number to 43, as in the stock images.
    writeFile(
        folder_ / "few.rom",
        ImageBuilder()
            .module({.name = "exec.library", .idString = "exec 40.10"})
            .module({.name = "audio.device", .idString = "audio 37.10", .type = 3, .length = 0x340})
            .modules(41)
            .build());
    const AnalysisResult expected = analysed("few.rom");
    // Counts from 0, while the program's --extract counts from 1: module 2 on the command line is
    // bytesOf(1) here. The result is a string so that it can be compared with readFile directly.
    const auto bytesOf = [&](std::size_t k) {
        const Bytes bytes = moduleBytes(expected.image.bytes(), expected.modules[k]);
        return std::string(bytes.begin(), bytes.end());
    };
    // Proves the reference before it is used: the length is the one given to the builder, and the
    // next line expects 4AFC, the match word that begins a resident module's tag.
    ASSERT_EQ(bytesOf(1).size(), 0x340u);
    ASSERT_EQ(bytesOf(1).substr(0, 2), "\x4A\xFC");

    const RunResult byNumber = run({"--extract", "2", "-o", "audio.bin", "few.rom"});
    EXPECT_EQ(byNumber.out, "");
    EXPECT_EQ(byNumber.err, "");
    EXPECT_EQ(byNumber.status, 0);
    EXPECT_EQ(readFile(folder_ / "audio.bin"), bytesOf(1));

    const RunResult byName = run({"--extract", "exec.library", "-o", "exec.bin", "few.rom"});
    EXPECT_EQ(byName.status, 0);
    EXPECT_EQ(readFile(folder_ / "exec.bin"), bytesOf(0));

    // An existing file stays as it is without --force, and is replaced entirely with it.
    const RunResult kept = run({"--extract", "exec.library", "-o", "audio.bin", "few.rom"});
    EXPECT_EQ(kept.err, "vindle-check: audio.bin exists; give --force to replace it\n");
    EXPECT_EQ(kept.status, 2);
    // The kept run asked for exec.library, so these bytes can only be those of the earlier
    // extraction.
    EXPECT_EQ(readFile(folder_ / "audio.bin"), bytesOf(1));

    const RunResult forced =
        run({"--extract", "exec.library", "-o", "audio.bin", "--force", "few.rom"});
    EXPECT_EQ(forced.err, "");
    EXPECT_EQ(forced.status, 0);
    // The old file held 340 (hexadecimal) bytes and the new module, built without a length of its
    // own, is shorter. Bytes left over from the old file would make this differ.
    EXPECT_EQ(readFile(folder_ / "audio.bin"), bytesOf(0));
}

// Has no field for standard output, because the test expects that to be empty in all of its cases.
struct ExtractFailure {
    const char* name;
    std::vector<std::string> arguments;
    int status;
    // Compared as a whole, so a case also fixes that there is no second message.
    std::string err;
};

// Shows a failing case by its name; like the other PrintTo it has to live beside its type to be
// found.
void PrintTo(const ExtractFailure& c, std::ostream* os) {
    *os << c.name;
}

// A type of its own, since a suite takes one parameter type and this table has other fields than
// StatusCase.
class VindleCheckExtractFailure : public VindleCheckTest,
                                  public ::testing::WithParamInterface<ExtractFailure> {};

// Runs one command that must fail and then looks for its output file. A failure that left an empty
// or partial out.bin would block the next try without --force.
TEST_P(VindleCheckExtractFailure, WritesNoFile) {
    const ExtractFailure& c = GetParam();
    const RunResult result = run(c.arguments);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, c.err);
    EXPECT_EQ(result.status, c.status);
    // Tells most where out.bin was named with -o; the case that writes to /dev/full and the one
    // without an output do not use the name.
    EXPECT_FALSE(fs::exists(folder_ / "out.bin"));
}

// The numbers 44 and 0 lie just outside the valid range of 1 to 43 on either side. The module name
// is one that exists in other tests' images but not in ok.rom, whose modules are named
// module01.library and so on. A refused image gives status 1, as the file is at fault; the other
// cases give 2, as the request or the write failed. /dev/full exists already, hence --force in
// that case.
INSTANTIATE_TEST_SUITE_P(
    Cases, VindleCheckExtractFailure,
    ::testing::Values(
        ExtractFailure{"NumberTooHigh",
                       {"--extract", "44", "-o", "out.bin", "ok.rom"},
                       2,
                       "vindle-check: ok.rom: there is no resident module 44 (give 1 to 43 or a "
                       "module name)\n"},
        ExtractFailure{"NumberZero",
                       {"--extract", "0", "-o", "out.bin", "ok.rom"},
                       2,
                       "vindle-check: ok.rom: there is no resident module 0 (give 1 to 43 or a "
                       "module name)\n"},
        ExtractFailure{"UnknownName",
                       {"--extract", "exec.library", "-o", "out.bin", "ok.rom"},
                       2,
                       "vindle-check: ok.rom: there is no resident module named \"exec.library\" "
                       "(give 1 to 43 or a module name)\n"},
        ExtractFailure{"RefusedImage",
                       {"--extract", "1", "-o", "out.bin", "unknown.rom"},
                       1,
                       "vindle-check: unknown.rom: refused  Unknown Kickstart version (bytes "
                       "12-19). Only original Kickstarts are supported.\n"},
        ExtractFailure{"WriteFails",
                       {"--extract", "1", "-o", "/dev/full", "--force", "ok.rom"},
                       2,
                       "vindle-check: /dev/full: Error saving resident module file: Can't write "
                       "data to this file. Maybe disk has read/write errors. (no space left on "
                       "device)\n"},
        ExtractFailure{"NoOutput",
                       {"--extract", "1", "ok.rom"},
                       2,
                       "vindle-check: --extract requires --output" + usageHint},
        ExtractFailure{"TwoImages",
                       {"--extract", "1", "-o", "out.bin", "ok.rom", "bad.rom"},
                       2,
                       "vindle-check: -o and --extract work on exactly one image, but 2 files "
                       "are to be checked\n"}),
    [](const ::testing::TestParamInfo<ExtractFailure>& info) { return info.param.name; });

// The other forms of a file, built from builder images: what each adds to the refusal.
class VindleCheckForms : public VindleCheckTest {
protected:
    // The base SetUp has to run first: it creates the folder and the stock files that tests here
    // use as well. The second argument tells images of one size apart: a256_ and b256_ print the
    // same summary but have different bytes, which lets a test see which slot it was given.
    void SetUp() override {
        VindleCheckTest::SetUp();
        a512_ = testing::acceptedImage(0x80000, 1);
        a256_ = testing::acceptedImage(0x40000, 2);
        b256_ = testing::acceptedImage(0x40000, 3);
        a1m_ = testing::acceptedImage(0x100000, 4);
        // Holds bytes outside ASCII, such as 99, so a search of the program's output for these
        // bytes cannot hit ordinary text by chance.
        key_ = {0x3C, 0x99, 0x01, 0xF0, 0x42};
    }

    static Bytes bytesOf(const std::vector<std::uint8_t>& bytes) { return bytes; }
    static FileHashes hashes(Bytes bytes) { return hashesOf(bytes); }

    // Built anew for each test. The tests damage copies, such as the result of repeatImage, and
    // leave these as the reference to compare with.
    std::vector<std::uint8_t> a512_, a256_, b256_, a1m_, key_;
};

// What follows "name: " for the images of this fixture. It is kept without a name and a line feed
// because the same words also appear after the arrow, for the plain image found inside a file.
const std::string summary512 =
    "OK  Kickstart 3.1 (40.63) for Amiga 500/600/2000, 512 kB, 1993, 43 resident modules";
const std::string summary256 =
    "OK  Kickstart 1.2 (33.166) for Amiga 1000, 256 kB, 1986, 23 resident modules";
// The one-line form of the analysis's refusal: its line feeds have become single spaces and the
// leading one is gone.
const std::string unknownVersion =
    "refused  Unknown Kickstart version (bytes 12-19). Only original Kickstarts are supported.";
const std::string wrongSize =
    "refused  Wrong size of file. Only 256/512kB/1MB Kickstarts are supported.";
// What a 256 KB image gets when it is written twice into 512 KB. The first module tag is at 000100
// and its pointer to itself two bytes further on; that pointer was made for the base address of a
// 256 KB ROM and does not fit a 512 KB one, hence the offset 000102.
const std::string wrongBase =
    "refused  Invalid Kickstart base address. Maybe image is corrupted. Offset: 000102";

// Writes a file for each form the program can tell, checks them all in a single run and compares
// the whole output. A line has the refusal of the file as given, then after the arrow what the
// file really is, then the command that gives the plain image or names what is still needed.
TEST_F(VindleCheckForms, TheDefaultLineSaysWhatTheFileIsAndHowToGetThePlainImage) {
    fs::create_directories(folder_ / "enc");
    // The same encrypted image is put into both folders, but rom.key into enc alone, so the two
    // lines differ just by the key being there.
    fs::create_directories(folder_ / "keyless");
    const Bytes two[] = {a256_, b256_};
    struct Case {
        std::string name;
        ImageBytes bytes;
        // Written without its line feed, which is added when the expected output is put together.
        std::string line;
    };
    // A file that begins as an encrypted image does but holds filler after the header. It is known
    // for an encrypted image by its header, and rom.key beside it is tried and makes no Kickstart
    // of it.
    std::vector<std::uint8_t> headed(0x80000 + 11, 0x77);
    std::copy(encryptedHeader.begin(), encryptedHeader.end(), headed.begin());
    // The refusal before the arrow depends on the size. The hi and lo halves of 512 KB are 256 KB,
    // an image's size, so they fail on the version; a half of 256 KB is 128 KB and fails on the
    // size, unless it is written twice. Of the pairs, the lo and odd halves name the release and
    // the hi and even ones do not. For 40.63 the version bytes are 0028 003F 0028 000A: the hi
    // words are 0028 twice, the revision 3F is in a lo word, and the high byte of each word is 0.
    // Names with a space are quoted in the suggested command.
    const Case cases[] = {
        {"swapped.rom", byteSwap(a512_),
         "swapped.rom: " + unknownVersion + "  =>  byte-swapped image: " + summary512 +
             "; plain image: vindle-check --normalise -o swapped-plain.rom swapped.rom"},
        {"doubled.rom", repeatImage(a256_, 2),
         "doubled.rom: " + wrongBase +
             "  [boot scan: 23 resident modules, ROM checksum right]  =>  image written 2 times: " +
             summary256 +
             "; plain image: vindle-check --normalise -o doubled-plain.rom doubled.rom"},
        {"switcher.bin", std::move(makeEpromFile(two, epromChips[1], true)).value(),
         "switcher.bin: refused  Wrong Kickstart signature (bytes 0-3). This is not Kickstart "
         "image.  =>  byte-swapped switcher file of 2 images: slot 1 at 000000: " +
             summary256 + "; slot 2 at 080000: " + summary256 +
             "; plain image of slot N: vindle-check --normalise --slot N -o "
             "switcher-plain-slotN.rom switcher.bin"},
        {"halves.rom", swapHalves(a1m_),
         "halves.rom: " + wrongBase +
             "  [boot scan: 44 resident modules, ROM checksum wrong]  =>  1 MB image with its "
             "halves exchanged: OK  Custom Kickstart 3.1 (40.63), 1 MB, "
             "44 resident modules; plain image: vindle-check --normalise -o halves-plain.rom "
             "halves.rom"},
        {"kick hi.bin", splitHiLo(a512_).hi,
         "kick hi.bin: " + unknownVersion +
             "  =>  hi half (bytes 0-1 of "
             "every longword) of a 512 kB image: its lo half is "
             "needed: vindle-check --merge 'kick hi.bin' LO"},
        {"kick_lo.bin", splitHiLo(a512_).lo,
         "kick_lo.bin: " + unknownVersion +
             "  =>  lo half (bytes 2-3 of every longword) of a 512 kB image of Kickstart 3.1 "
             "(40.63): its hi half is needed: vindle-check --merge HI kick_lo.bin"},
        {"cdtv_even.bin", splitEvenOdd(a256_).even,
         "cdtv_even.bin: " + wrongSize +
             "  =>  even half (byte 0 of every word) of a 256 kB image: its odd half is needed: "
             "vindle-check --merge cdtv_even.bin ODD"},
        {"cdtv_odd.bin", repeatImage(splitEvenOdd(a256_).odd, 2),
         "cdtv_odd.bin: " + unknownVersion +
             "  =>  odd half (byte 1 of every word) of a 256 kB image of Kickstart 1.2 (33.166), "
             "written 2 times to fill its chip: its even half is needed: vindle-check --merge "
             "EVEN cdtv_odd.bin"},
        {"cd32.bin", toCd32Order(a1m_),
         "cd32.bin: refused  Wrong Kickstart signature (bytes 0-3). This is not Kickstart "
         "image.  =>  1 MB image in the CD32 chip's order (hi words, then lo words, "
         "byte-swapped): OK  Custom Kickstart 3.1 (40.63), 1 MB, 44 resident modules; plain "
         "image: vindle-check --normalise -o cd32-plain.rom cd32.bin"},
        {"enc/kick.rom", encryptImage(a512_, key_),
         "enc/kick.rom: " + wrongSize + "  =>  encrypted image: " + summary512 +
             "; plain image: vindle-check --normalise -o enc/kick-plain.rom enc/kick.rom"},
        {"keyless/kick.rom", encryptImage(a512_, key_),
         "keyless/kick.rom: " + wrongSize +
             "  =>  encrypted Kickstart image: it needs its key, rom.key beside it or --rom-key "
             "FILE"},
        {"enc/junk.rom", headed,
         "enc/junk.rom: " + wrongSize +
             "  =>  encrypted Kickstart image: the key enc/rom.key does not fit it; give the "
             "right one with --rom-key FILE"},
        {"near.rom",
         [&] {
             // The doubled image once more with one bit changed in its second copy, which begins
             // at 40000. The two copies are no longer equal, so the line must end after the
             // refusal and not offer a plain image that hides the damage.
             ImageBytes near = repeatImage(a256_, 2);
             near[0x50000] ^= 1;
             return near;
         }(),
         "near.rom: " + wrongBase + "  [boot scan: 23 resident modules, ROM checksum wrong]"},
    };
    // Has to be in place before the run, since the program looks for rom.key beside an encrypted
    // file.
    writeFile(folder_ / "enc" / "rom.key", key_);
    std::vector<std::string> arguments;
    std::string expected;
    // Gathers all the names into one command, so the output must follow the order of the
    // arguments, and a file that was refused must not affect the lines after it.
    for (const Case& c : cases) {
        writeFile(folder_ / c.name, c.bytes);
        arguments.push_back(c.name);
        expected += c.line + "\n";
    }
    const RunResult result = run(arguments);
    EXPECT_EQ(result.out, expected);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.status, 1) << "the exit status speaks of the files as given";
    for (const Case& c : cases) {
        if (c.name == "near.rom") continue;
        // The output may name the key file but must not contain the key's bytes.
        EXPECT_EQ(result.out.find(std::string(key_.begin(), key_.end())), std::string::npos);
    }

    // With --rom-key, the key named is used wherever the image is.
    const RunResult keyed = run({"--rom-key", "enc/rom.key", "keyless/kick.rom"});
    // The suggested command repeats --rom-key, because without it the same command would not find
    // a key beside this file.
    EXPECT_EQ(keyed.out, "keyless/kick.rom: " + wrongSize + "  =>  encrypted image: " + summary512 +
                             "; plain image: vindle-check --normalise --rom-key enc/rom.key -o "
                             "keyless/kick-plain.rom keyless/kick.rom\n");
    // A key file named on the command line that does not exist is a failure of the run, while a
    // missing rom.key above was a part of the refusal with status 1.
    EXPECT_EQ(run({"--rom-key", "no.key", "keyless/kick.rom"}).status, 2);
}

// A key that is there but cannot serve says why, beside the image or named: too large, empty,
// not readable; never as if no key had been given.
TEST_F(VindleCheckForms, AKeyThatCannotServeSaysWhy) {
    writeFile(folder_ / "enc.rom", encryptImage(a512_, key_));
    writeFile(folder_ / "empty.key", std::vector<std::uint8_t>{});
    // One byte over the limit: 1 << 20 is 1048576, the largest size accepted, and the message
    // gives 1048577 for this file.
    writeFile(folder_ / "big.key", std::vector<std::uint8_t>((1u << 20) + 1, 7));
    const std::string refused = "enc.rom: " + wrongSize + "  =>  encrypted Kickstart image: ";
    struct Case {
        std::vector<std::string> arguments;
        std::string besideKey;  // copied to rom.key first, unless empty
        int status;
        std::string out;
        std::string err;
    };
    // The same faults are reported in two ways. A bad rom.key found beside the image belongs to
    // that file's line on standard output, with status 1. A bad key named with --rom-key ends the
    // run with status 2 before any line is printed.
    const Case cases[] = {
        {{"enc.rom"}, "empty.key", 1,
         refused + "its key rom.key is empty; give the right one with --rom-key FILE\n", ""},
        {{"enc.rom"}, "big.key", 1,
         refused + "its key rom.key is too large (1048577 bytes; a key file has at most "
                   "1048576); give the right one with --rom-key FILE\n",
         ""},
        {{"--rom-key", "empty.key", "enc.rom"}, "", 2, "",
         "vindle-check: empty.key: the key file is empty\n"},
        {{"--rom-key", "big.key", "enc.rom"}, "", 2, "",
         "vindle-check: big.key: the key file is too large (1048577 bytes; a key file has at "
         "most 1048576)\n"},
        {{"--rom-key", "none.key", "enc.rom"}, "", 2, "",
         "vindle-check: none.key: the key file cannot be opened for reading (No such file or "
         "directory)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.arguments) + " " + c.besideKey);
        // The cases share one folder, so the key of the case before has to go: copy_file fails
        // when its target exists, and a leftover rom.key would also stand beside the image in the
        // cases that name their key. Removing a file that is not there is no error.
        fs::remove(folder_ / "rom.key");
        if (!c.besideKey.empty()) fs::copy_file(folder_ / c.besideKey, folder_ / "rom.key");
        const RunResult result = run(c.arguments);
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.out, c.out);
        EXPECT_EQ(result.err, c.err);
    }
}

TEST_F(VindleCheckForms, HashesOnTheLineAndInJson) {
    writeFile(folder_ / "swapped.rom", byteSwap(a512_));
    // Two sets of hashes are needed: those of the swapped file as it is on disk and those of the
    // plain image inside it. The line and the JSON have to put each where it belongs.
    const FileHashes file = hashes(byteSwap(a512_));
    const FileHashes plain = hashes(a512_);
    const RunResult line = run({"--hashes", "ok.rom", "swapped.rom"});
    // The temporary vector lives until the whole expression has been evaluated, so its bytes are
    // still there while they are hashed.
    const FileHashes ok = hashesOf(bytesOf([&] {
        const std::string text = readFile(folder_ / "ok.rom");
        return std::vector<std::uint8_t>(text.begin(), text.end());
    }()));
    // The hashes of the file follow its own verdict, and those of the plain image follow the
    // verdict after the arrow. The line shows the CRC32 and the SHA-1; the MD5 is in the JSON
    // alone.
    EXPECT_EQ(line.out,
              "ok.rom: OK  Kickstart 3.1 (40.63) for Amiga 500/600/2000, 512 kB, 1993, 43 "
              "resident modules  crc32 " +
                  ok.crc32 + "  sha1 " + ok.sha1 + "\n" + "swapped.rom: " + unknownVersion +
                  "  crc32 " + file.crc32 + "  sha1 " + file.sha1 + "  =>  byte-swapped image: " +
                  summary512 + "  crc32 " + plain.crc32 + "  sha1 " + plain.sha1 +
                  "; plain image: vindle-check --normalise -o swapped-plain.rom swapped.rom\n");

    const RunResult json = run({"--json", "swapped.rom"});
    const std::vector<nlohmann::ordered_json> lines = jsonLines(json.out);
    ASSERT_EQ(lines.size(), 1u);
    const nlohmann::ordered_json& object = lines[0];
    // "form" is present because the file is a recognised form, and it stands between the hashes
    // and "known".
    EXPECT_EQ(keysOf(object), (std::vector<std::string>{"path", "accepted", "failureText", "crc32",
                                                        "md5", "sha1", "form", "known"}));
    EXPECT_EQ(object["md5"], file.md5);
    const nlohmann::ordered_json& form = object["form"];
    // An array, even for a single kind.
    EXPECT_EQ(form["kind"], nlohmann::ordered_json::array({"byte-swapped"}));
    EXPECT_EQ(form["status"], "recognised");
    ASSERT_EQ(form["images"].size(), 1u);
    const nlohmann::ordered_json& image = form["images"][0];
    EXPECT_EQ(image["accepted"], true);
    EXPECT_EQ(image["release"], "3.1 (40.63)");
    EXPECT_EQ(image["verdict"], "OK");
    EXPECT_EQ(image["offset"], 0);
    // 1 for an image that is there once; the switcher test below has 2 for images that are
    // repeated to fill their slot.
    EXPECT_EQ(image["repeatCount"], 1);
    // From here on the hashes are those of the image after the bytes have been swapped back, not
    // those of the file.
    EXPECT_EQ(image["crc32"], plain.crc32);
    EXPECT_EQ(image["md5"], plain.md5);
    EXPECT_EQ(image["sha1"], plain.sha1);
}

// --no-hashes takes the three members out of a JSON line, and out of its plain images, and
// changes nothing else in it; it is a JSON option only, and not one with --hashes.
TEST_F(VindleCheckForms, NoHashesLeavesTheHashesOutOfJsonAndNothingElse) {
    writeFile(folder_ / "swapped.rom", byteSwap(a512_));
    // An accepted image, a file with a form and a refused file without one: the three shapes that
    // a JSON line takes here.
    for (const char* name : {"ok.rom", "swapped.rom", "short.rom"}) {
        SCOPED_TRACE(name);
        const RunResult full = run({"--json", name});
        const RunResult lean = run({"--json", "--no-hashes", name});
        EXPECT_EQ(lean.status, full.status);
        const std::vector<nlohmann::ordered_json> lines = jsonLines(full.out);
        ASSERT_EQ(lines.size(), 1u);
        // The expected line is the full one with members taken out. As the type keeps the order of
        // the members, writing it out again gives text that can be compared byte for byte.
        nlohmann::ordered_json expected = lines[0];
        // Edits the object in place. Erasing a member by name does nothing if it is not there.
        const auto withoutHashes = [](nlohmann::ordered_json& object) {
            for (const char* member : {"crc32", "md5", "sha1"})
                object.erase(member);
        };
        withoutHashes(expected);
        // The lookup of known dumps needs the CRC32: it goes with the hashes.
        expected.erase("known");
        // Of the three files swapped.rom alone has a form. Its plain images carry hashes and a
        // "known" of their own, which must go as well.
        if (expected.contains("form")) {
            for (nlohmann::ordered_json& image : expected["form"]["images"]) {
                withoutHashes(image);
                image.erase("known");
            }
        }
        // dump() without arguments writes compact JSON on one line, which is the layout the
        // program prints.
        EXPECT_EQ(lean.out, expected.dump() + "\n");
    }
    // Without --json the option is refused, and so it is together with --hashes. Just the status
    // and the presence of a message are checked, not its wording.
    for (const std::vector<std::string>& arguments : std::vector<std::vector<std::string>>{
             {"--no-hashes", "ok.rom"}, {"--json", "--hashes", "--no-hashes", "ok.rom"}}) {
        const RunResult refused = run(arguments);
        EXPECT_EQ(refused.status, 2);
        EXPECT_EQ(refused.out, "");
        EXPECT_NE(refused.err, "");
    }
}

TEST_F(VindleCheckForms, JsonOfASwitcherListsEverySlot) {
    // Two images in turn, so that the order of the slots can be checked by their hashes.
    const Bytes four[] = {a256_, b256_, a256_, b256_};
    // The chip chosen here has slots of 512 KB, twice the size of these images. The last argument
    // is false, so the file is not byte-swapped and its kind is "combined" alone.
    writeFile(folder_ / "four.bin", std::move(makeEpromFile(four, epromChips[2], false)).value());
    const RunResult json = run({"--json", "four.bin"});
    const std::vector<nlohmann::ordered_json> lines = jsonLines(json.out);
    ASSERT_EQ(lines.size(), 1u);
    const nlohmann::ordered_json& form = lines[0]["form"];
    EXPECT_EQ(form["kind"], nlohmann::ordered_json::array({"combined"}));
    // Four slots of 80000 bytes each, 2 MB in all.
    EXPECT_EQ(form["slotOffsets"], nlohmann::ordered_json::array({0, 0x80000, 0x100000, 0x180000}));
    ASSERT_EQ(form["images"].size(), 4u);
    for (std::size_t k = 0; k < 4; ++k) {
        // Each 256 KB image is written twice to fill its 512 KB slot. The hashes compared next are
        // those of a single copy.
        EXPECT_EQ(form["images"][k]["repeatCount"], 2);
        EXPECT_EQ(form["images"][k]["sha1"], hashes(k % 2 == 0 ? a256_ : b256_).sha1);
    }
}

TEST_F(VindleCheckForms, AcceptFormsCountsAGoodFormAsAccepted) {
    writeFile(folder_ / "swapped.rom", byteSwap(a512_));
    ImageBytes near = repeatImage(a512_, 2);
    // Changes one bit of the second copy, which begins at 80000, so the file is no longer an image
    // written twice and has no good form to accept.
    near[0x90000] ^= 1;
    writeFile(folder_ / "near.rom", near);
    EXPECT_EQ(run({"-q", "swapped.rom"}).status, 1);
    EXPECT_EQ(run({"-q", "--accept-forms", "swapped.rom"}).status, 0);
    // A single file without a good form is enough to keep the status at 1.
    EXPECT_EQ(run({"-q", "--accept-forms", "swapped.rom", "near.rom"}).status, 1);
    // The option concerns other forms of an image; a plain image with a wrong checksum still
    // counts as bad.
    EXPECT_EQ(run({"-q", "--accept-forms", "ok.rom", "bad.rom"}).status, 1);
}

// Goes through --normalise in one folder: a single form, a file with slots, a wrong slot, an
// output that is the input, a ROM that is not in the catalogue, and bytes that are no ROM.
TEST_F(VindleCheckForms, NormaliseWritesThePlainImageAndReadsItBack) {
    const Bytes two[] = {a256_, b256_};
    writeFile(folder_ / "switcher.bin",
              std::move(makeEpromFile(two, epromChips[0], false)).value());
    writeFile(folder_ / "swapped.rom", byteSwap(a512_));

    const RunResult one = run({"--normalise", "-o", "plain.rom", "swapped.rom"});
    // The line names the output file, not the input, and gives the verdict on the image written
    // there. That is why the status is 0 although swapped.rom itself is refused when it is
    // checked.
    EXPECT_EQ(one.out, "plain.rom: " + summary512 + "\n");
    EXPECT_EQ(one.status, 0);
    EXPECT_EQ(readFile(folder_ / "plain.rom"), std::string(a512_.begin(), a512_.end()));

    const RunResult again = run({"--normalise", "-o", "plain.rom", "swapped.rom"});
    EXPECT_EQ(again.err, "vindle-check: plain.rom exists; give --force to replace it\n");
    EXPECT_EQ(again.status, 2);
    EXPECT_EQ(run({"--normalise", "--force", "-o", "plain.rom", "swapped.rom"}).status, 0);

    // A file with several images gives nothing until a slot is named; the program asks instead of
    // taking the first one.
    const RunResult noSlot = run({"--normalise", "-o", "slot.rom", "switcher.bin"});
    EXPECT_EQ(noSlot.err,
              "vindle-check: switcher.bin is 2 images in slots of 256 kB: choose one with --slot "
              "1 to --slot 2\n");
    EXPECT_EQ(noSlot.status, 2);
    EXPECT_FALSE(fs::exists(folder_ / "slot.rom"));
    EXPECT_EQ(run({"--normalise", "--slot", "2", "-o", "slot.rom", "switcher.bin"}).out,
              "slot.rom: " + summary256 + "\n");
    // Slots count from 1, so --slot 2 is the second image. Comparing with b256_ matters, as a256_
    // would print the same line.
    EXPECT_EQ(readFile(folder_ / "slot.rom"), std::string(b256_.begin(), b256_.end()));
    writeFile(folder_ / "doubled.rom", repeatImage(a256_, 2));
    // An image written twice is not a switcher file: the copies are equal, so there is one image
    // and no second slot, even though a copy does begin at 40000.
    const RunResult oneImage = run({"--normalise", "--slot", "2", "-o", "one.rom", "doubled.rom"});
    EXPECT_EQ(oneImage.err,
              "vindle-check: doubled.rom is one image written 2 times: it holds one image, there "
              "is no slot 2\n");
    EXPECT_EQ(oneImage.status, 2);
    EXPECT_FALSE(fs::exists(folder_ / "one.rom"));

    const RunResult self = run({"--normalise", "--force", "-o", "swapped.rom", "swapped.rom"});
    EXPECT_EQ(self.err, "vindle-check: swapped.rom is the file being read; name another\n");
    // Swapped again from the source, to show that the file was left as it was in spite of --force.
    const ImageBytes swapped = byteSwap(a512_);
    EXPECT_EQ(readFile(folder_ / "swapped.rom"), std::string(swapped.begin(), swapped.end()));

    // A ROM the catalogue does not know, with a Kickstart signature and a right sum, is its own
    // plain image: written as it is, and its line says what the analysis says of it.
    const RunResult unknown = run({"--normalise", "-o", "same.rom", "unknown.rom"});
    // The file is written, as the comparison below shows, and the status is still 1, because the
    // analysis refuses the image.
    EXPECT_EQ(unknown.status, 1);
    EXPECT_EQ(unknown.err, "");
    EXPECT_EQ(unknown.out, "same.rom: " + unknownVersion + "\n");
    EXPECT_EQ(readFile(folder_ / "same.rom"), readFile(folder_ / "unknown.rom"));

    // Bytes that are no Kickstart in any form give no plain image.
    writeFile(folder_ / "junk.bin", std::string(0x80000, 'Z'));
    // The file has the size of a 512 KB image, so the first message is about the version. The
    // second one says that no form was found either, and no output is made.
    const RunResult none = run({"--normalise", "-o", "none.rom", "junk.bin"});
    EXPECT_EQ(none.status, 1);
    EXPECT_EQ(none.err, "vindle-check: junk.bin: " + unknownVersion +
                            "\nvindle-check: junk.bin: no form of a Kickstart image found in "
                            "it; nothing written\n");
    EXPECT_FALSE(fs::exists(folder_ / "none.rom"));
}

TEST_F(VindleCheckForms, MergeAnalysesAPairAndSaysWhenItIsNotOne) {
    const SplitPair pair = splitHiLo(a512_);
    // Another image of the same size and release. Its halves fit those of the first in size and
    // version but not in content.
    const SplitPair other = splitHiLo(testing::acceptedImage(0x80000, 9));
    writeFile(folder_ / "hi.bin", pair.hi);
    writeFile(folder_ / "lo.bin", pair.lo);
    writeFile(folder_ / "other_lo.bin", other.lo);

    RunResult result = run({"--merge", "hi.bin", "lo.bin"});
    EXPECT_EQ(result.out, "hi.bin + lo.bin: " + summary512 + "\n");
    EXPECT_EQ(result.status, 0);

    // The halves are recognised in either order. The line keeps the order in which they were given
    // and adds a note.
    result = run({"--merge", "lo.bin", "hi.bin"});
    EXPECT_EQ(result.out, "lo.bin + hi.bin: " + summary512 +
                              "  =>  the halves were given in the other order (LO HI)\n");

    // Both images are 40.63, so the merged one still reads as that release with 43 modules. The
    // checksum over the whole image is what gives the mix away, hence BAD and not refused.
    result = run({"--merge", "hi.bin", "other_lo.bin"});
    EXPECT_EQ(result.out,
              "hi.bin + other_lo.bin: BAD  Kickstart 3.1 (40.63) for Amiga 500/600/2000, 512 kB, "
              "1993, 43 resident modules  =>  its ROM checksum is wrong: the halves come from "
              "different images, or one of them is damaged\n");
    EXPECT_EQ(result.status, 1);

    // ok.rom is a whole image of 524288 bytes and the half has 262144. Halves of different size
    // are refused without an analysis of the two together.
    result = run({"--merge", "hi.bin", "ok.rom"});
    EXPECT_EQ(result.out,
              "hi.bin + ok.rom: refused  the halves differ in size (262144 and "
              "524288 bytes): they are not the two halves of one image\n");
    EXPECT_EQ(result.status, 1);

    // Prints two lines: the verdict on the pair and then the one on the file that was written from
    // it.
    result = run({"--merge", "hi.bin", "lo.bin", "--normalise", "-o", "merged.rom"});
    EXPECT_EQ(result.out, "hi.bin + lo.bin: " + summary512 + "\nmerged.rom: " + summary512 + "\n");
    EXPECT_EQ(readFile(folder_ / "merged.rom"), std::string(a512_.begin(), a512_.end()));
}

// Standard output as -o, redirected to a file: the image goes through the descriptor, its line to
// standard error, and the status is that of the bytes written.
TEST_F(VindleCheckForms, NormaliseToStandardOutputWritesOnlyTheImageThere) {
    writeFile(folder_ / "swapped.rom", byteSwap(a512_));
    const SplitPair pair = splitHiLo(a512_);
    writeFile(folder_ / "hi.bin", pair.hi);
    writeFile(folder_ / "lo.bin", pair.lo);
    const std::string image(a512_.begin(), a512_.end());
    // The two ways in which an image reaches --normalise, from one file and from a pair of halves.
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"swapped.rom"},
          std::vector<std::string>{"--merge", "hi.bin", "lo.bin"}}) {
        std::vector<std::string> command = arguments;
        // /dev/stdout is there already, so --force is needed as for any existing output.
        command.insert(command.end(), {"--normalise", "-o", "/dev/stdout", "--force"});
        SCOPED_TRACE(::testing::PrintToString(command));
        const RunResult result = run(command);
        EXPECT_EQ(result.status, 0);
        // Written as a truth test so that a failure prints this sentence, not two strings of half
        // a megabyte of binary data.
        EXPECT_TRUE(result.out == image) << "standard output holds the image and nothing else";
        // Looks for the line instead of comparing all of standard error, so other lines may stand
        // beside it.
        EXPECT_NE(result.err.find("/dev/stdout: " + summary512 + "\n"), std::string::npos)
            << result.err;
    }
}

// Every file a run reads is an input, and no output is ever written over one: not the halves of
// a merge, not the key an image was decrypted with, whatever name leads to it, --force or not.
TEST_F(VindleCheckForms, NoOutputIsEverOneOfTheFilesTheRunReads) {
    const SplitPair pair = splitHiLo(a512_);
    fs::create_directories(folder_ / "enc");
    writeFile(folder_ / "hi.bin", pair.hi);
    writeFile(folder_ / "lo.bin", pair.lo);
    writeFile(folder_ / "enc" / "kick.rom", encryptImage(a512_, key_));
    writeFile(folder_ / "enc" / "rom.key", key_);
    writeFile(folder_ / "other.key", key_);
    // Several ways to reach one file: a symbolic link, a hard link and a link into another folder,
    // with a "./" spelling in the table below. Comparing the names as text would miss these, so
    // the program has to compare the files.
    fs::create_symlink("lo.bin", folder_ / "lo-link.bin");
    fs::create_hard_link(folder_ / "hi.bin", folder_ / "hi-again.bin");
    fs::create_symlink("enc/rom.key", folder_ / "key-link");

    struct Case {
        std::vector<std::string> arguments;
        std::string output;
    };
    // In the fifth and sixth pairs without a merge and without --rom-key, the key is read although
    // the command does not name it: the program finds rom.key beside the image, and it is
    // protected like a named one.
    const Case cases[] = {
        {{"--merge", "hi.bin", "lo.bin"}, "hi.bin"},
        {{"--merge", "hi.bin", "lo.bin"}, "lo.bin"},
        {{"--merge", "lo.bin", "hi.bin"}, "lo-link.bin"},
        {{"--merge", "hi.bin", "lo.bin"}, "hi-again.bin"},
        {{"--merge", "hi.bin", "lo.bin"}, "./lo.bin"},
        {{"enc/kick.rom"}, "enc/rom.key"},
        {{"enc/kick.rom"}, "key-link"},
        {{"--rom-key", "other.key", "enc/kick.rom"}, "other.key"},
    };
    // The bytes of all five files that a run here may read, in a fixed order, taken once before
    // the cases and again after each run.
    const auto contents = [&] {
        std::vector<std::string> all;
        for (const char* name : {"hi.bin", "lo.bin", "enc/kick.rom", "enc/rom.key", "other.key"})
            all.push_back(readFile(folder_ / name));
        return all;
    };
    const std::vector<std::string> before = contents();
    for (const Case& c : cases) {
        // Both ways are needed. Without --force the file's mere existence would also be a reason
        // to refuse, and the test makes sure that the message gives the stronger one.
        for (const bool force : {false, true}) {
            std::vector<std::string> arguments = c.arguments;
            arguments.insert(arguments.end(), {"--normalise", "-o", c.output});
            if (force) arguments.push_back("--force");
            SCOPED_TRACE(::testing::PrintToString(arguments));
            const RunResult result = run(arguments);
            EXPECT_EQ(result.status, 2);
            EXPECT_NE(result.err.find("vindle-check: " + c.output +
                                      " is the file being read; name another\n"),
                      std::string::npos)
                << result.err;
            // The message for an existing file suggests --force, which would not help here, so
            // that suggestion must not appear.
            EXPECT_EQ(result.err.find("--force"), std::string::npos) << "nothing invites --force";
            EXPECT_EQ(contents(), before);
        }
    }
    // No temporary file may be left beside the key after the refused runs.
    EXPECT_EQ(testing::namesIn((folder_ / "enc").string()), (std::vector<std::string>{"kick.rom", "rom.key"}));
}

// An even/odd pair is told from a hi/lo pair by what merges to an image, and halves written
// several times to fill their chips are merged from one copy.
TEST_F(VindleCheckForms, MergeTakesEvenOddPairsAndHalvesThatFillTheirChip) {
    const EvenOddPair pair = splitEvenOdd(a512_);
    writeFile(folder_ / "even.bin", pair.even);
    writeFile(folder_ / "odd.bin", pair.odd);
    writeFile(folder_ / "other_odd.bin", splitEvenOdd(testing::acceptedImage(0x80000, 9)).odd);
    const SplitPair hiLo = splitHiLo(a512_);
    // A half of a 512 KB image has 256 KB, so four copies make the 1 MB of the chip in the file's
    // name.
    writeFile(folder_ / "hi_27c800.bin", repeatImage(hiLo.hi, 4));
    writeFile(folder_ / "lo_27c800.bin", repeatImage(hiLo.lo, 4));
    writeFile(folder_ / "lo_differs.bin", [&] {
        ImageBytes lo = repeatImage(hiLo.lo, 4);
        // The copies begin at 0, 40000, 80000 and C0000, so this changes the first byte of the
        // last one. A test that compared just the first two copies would not notice it.
        lo[0xC0000] ^= 1;
        return lo;
    }());

    RunResult result = run({"--merge", "even.bin", "odd.bin"});
    EXPECT_EQ(result.out, "even.bin + odd.bin: " + summary512 +
                              "  =>  an even/odd pair (the bytes of two 8-bit chips)\n");
    EXPECT_EQ(result.status, 0);

    // The pair is given the wrong way round and is still recognised, with the kind of pair and the
    // order in a single note.
    result = run({"--merge", "odd.bin", "even.bin"});
    EXPECT_EQ(result.out, "odd.bin + even.bin: " + summary512 +
                              "  =>  an even/odd pair (the bytes of two 8-bit chips), given in the "
                              "other order (ODD EVEN)\n");

    // Two notes follow the verdict here, the kind of pair first and then the wrong checksum. The
    // halves are from two images of the same release, so the modules are still found.
    result = run({"--merge", "even.bin", "other_odd.bin"});
    EXPECT_EQ(result.out,
              "even.bin + other_odd.bin: BAD  Kickstart 3.1 (40.63) for Amiga 500/600/2000, 512 "
              "kB, 1993, 43 resident modules  =>  an even/odd pair (the bytes of two 8-bit chips)"
              "  =>  its ROM checksum is wrong: the halves come from different images, or one of "
              "them is damaged\n");
    EXPECT_EQ(result.status, 1);

    result = run({"--merge", "hi_27c800.bin", "lo_27c800.bin", "--normalise", "-o", "m.rom"});
    EXPECT_EQ(result.out, "hi_27c800.bin + lo_27c800.bin: " + summary512 +
                              "  =>  each half was written several times to fill its chip\n"
                              "m.rom: " +
                              summary512 + "\n");
    // The merged image is 512 KB, made from one copy of each half, and not the 2 MB that the two
    // files hold together.
    EXPECT_EQ(readFile(folder_ / "m.rom"), std::string(a512_.begin(), a512_.end()));

    // A copy that differs makes the file no half written four times: it is merged as it is.
    result = run({"--merge", "hi_27c800.bin", "lo_differs.bin"});
    // The exact refusal is left open; what counts is that damage in a copy is not passed as OK.
    EXPECT_EQ(result.out.find("OK  "), std::string::npos) << result.out;
    EXPECT_EQ(result.status, 1);
}

// Shows that the walk with -r also takes files whose size fits a form and not a plain image, here
// an encrypted image and half of a 256 KB one.
TEST_F(VindleCheckForms, RecursionLooksAtFilesOfAFormsSize) {
    fs::create_directories(folder_ / "roms");
    writeFile(folder_ / "roms" / "kick.rom", encryptImage(a512_, key_));
    // Read as the key for kick.rom but, having just five bytes, not checked as a file of its own.
    writeFile(folder_ / "roms" / "rom.key", key_);
    writeFile(folder_ / "roms" / "half.bin", splitHiLo(a256_).lo);  // 128 KB
    writeFile(folder_ / "roms" / "readme.txt", std::string("notes\n"));
    const RunResult result = run({"-r", "roms"});
    // In the suggested commands the paths keep the folder in front, for the output too, so they
    // work from where the program was started.
    EXPECT_EQ(result.out,
              "roms/half.bin: " + wrongSize +
                  "  =>  lo half (bytes 2-3 of every longword) of a 256 kB image of Kickstart 1.2 "
                  "(33.166): its hi half is needed: vindle-check --merge HI roms/half.bin\n"
                  "roms/kick.rom: " +
                  wrongSize + "  =>  encrypted image: " + summary512 +
                  "; plain image: vindle-check --normalise -o roms/kick-plain.rom "
                  "roms/kick.rom\n");
    // These are rom.key and readme.txt.
    EXPECT_EQ(result.err,
              "vindle-check: 2 files were passed over: no image or form has its size\n");
}

// A custom 1 MB image of two ROMs: an extension ROM below with one module, a main ROM above with
// two, one of whose init addresses points outside and whose ID string the analysis refuses. Each
// half is a signed ROM with its own right sum, so its line also names the two images in it.
std::vector<std::uint8_t> twoRomImage() {
    ImageBuilder image(0x100000);
    // Adds the size and autovector words at the end and makes the checksum right for each half by
    // itself. Without this the halves would not be recognised as two ROMs.
    image.footer().sumHalves();
    image.module({.name = "ext.resource", .idString = "ext 1.2 (1.1.26)\r\n", .type = 8});
    // A second ROM header in the middle of the image: the signature, the reset address 00F800D2
    // and the mark. It stops after twelve bytes, just before the release key at 8000C, so the
    // 40.63 key there stays as the builder wrote it, while the lower half has no known key.
    image.bytes(0x80000, {0x11, 0x14, 0x4E, 0xF9, 0x00, 0xF8, 0x00, 0xD2, 0x00, 0x00, 0xFF, 0xFF});
    // Moves the builder to the upper half. The two modules then lie at 80100 and 80200, which the
    // next line but two relies on.
    image.at(0x80100)
        .module({.name = "exec.library", .idString = "exec 40.10", .priority = 105})
        .module({.name = "shell", .idString = "shell \x01", .type = 13, .priority = -122});
    // Overwrites the init pointer of the second module, which is 22 bytes into its tag: 80200 + 16
    // = 80216 in hexadecimal, the offset that the finding names. The address C00000 lies below the
    // upper ROM's F80000. This has to come before build(), so that the checksums are right for the
    // changed bytes.
    image.be32(0x80200 + 22, 0x00C00000);
    return image.build();
}

TEST_F(VindleCheckTest, StructureTextFollowsEachFilesLine) {
    writeFile(folder_ / "two.rom", twoRomImage());
    // One file with a structure and one without: short.rom has no image size, so its line stands
    // alone after the blank line that ends the structure of two.rom.
    const RunResult result = run({"--structure", "two.rom", "short.rom"});
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.status, 1);
    // The refusal names offset 080220 in the whole file and 000220 in slot 2, since a slot is
    // analysed as an image of its own. Base addresses come from the modules' pointers to
    // themselves, E00000 below and F80000 above. Columns are as wide as their longest entry, so
    // the first table, which has a NOK, is one place wider than the second. Control bytes in ID
    // strings are shown as escapes, and an address outside the ROM has a star that is explained
    // below the table.
    EXPECT_EQ(
        result.out,
        "two.rom: refused  Invalid module version string. Maybe image is corrupted. Offset: "
        "080220  [boot scan: 3 resident modules, ROM checksum right]  =>  switcher file of 2 "
        "images: slot 1 at 000000: refused  Unknown Kickstart version (bytes 12-19). Only "
        "original Kickstarts are supported.; slot 2 at 080000: refused  Invalid module version "
        "string. Maybe image is corrupted. Offset: 000220; plain image of slot N: vindle-check "
        "--normalise --slot N -o two-plain-slotN.rom two.rom\n"
        "  ROM at 000000, 512 KB, mapped at E00000 (1 of 1 match-tag pointers agree)\n"
        "  initial stack 11144EF9, reset PC 00000000 (outside this ROM), version 0.0, in no "
        "catalogue row, no second header at 040000\n"
        "       check         offset  found                                                "
        "a Kickstart has\n"
        "  ok   signature     000000  11144EF9                                             "
        "11114EF9, 11144EF9, 11164EF9 or 11094EF9\n"
        "  ok   mark          000008  0000FFFF                                             "
        "0000FFFF\n"
        "  NOK  release key   00000C  0000000000000000                                     "
        "a catalogue row\n"
        "  ok   ROM checksum  07FFE8  stored 00000000, sum FFFFFFFF, whole image FFFFFFFF  "
        "sum FFFFFFFF\n"
        "  ok   ROM size      07FFEC  00080000                                             "
        "00080000\n"
        "  ok   autovectors   07FFF0  0018 0019 001A 001B 001C 001D 001E 001F              "
        "0018 0019 001A 001B 001C 001D 001E 001F\n"
        "  1 resident module:\n"
        "    #  offset  address  end-skip  ver  type        pri  flags  init     name          "
        "ID string\n"
        "    1  000100  E00100   E00200    0    8 Resource  0    -      E0011A   ext.resource  "
        "ext 1.2 (1.1.26)\\r\\n\n"
        "  ROM at 080000, 512 KB, mapped at F80000 (2 of 2 match-tag pointers agree)\n"
        "  initial stack 11144EF9, reset PC 00F800D2 (in this ROM), version 40.63, catalogue row "
        "25 \"3.1 (40.63)\", no second header at 0C0000\n"
        "      check         offset  found                                                "
        "a Kickstart has\n"
        "  ok  signature     080000  11144EF9                                             "
        "11114EF9, 11144EF9, 11164EF9 or 11094EF9\n"
        "  ok  mark          080008  0000FFFF                                             "
        "0000FFFF\n"
        "  ok  release key   08000C  0028003F0028000A (row 25)                            "
        "a catalogue row\n"
        "  ok  ROM checksum  0FFFE8  stored 00000000, sum FFFFFFFF, whole image FFFFFFFF  "
        "sum FFFFFFFF\n"
        "  ok  ROM size      0FFFEC  00080000                                             "
        "00080000 or 00100000\n"
        "  ok  autovectors   0FFFF0  0018 0019 001A 001B 001C 001D 001E 001F              "
        "0018 0019 001A 001B 001C 001D 001E 001F\n"
        "  2 resident modules:\n"
        "    #  offset  address  end-skip  ver  type        pri   flags  init     name          "
        "ID string\n"
        "    1  080100  F80100   F80200    0    9 Library   105   -      F8011A   exec.library  "
        "exec 40.10\n"
        "    2  080200  F80200   F80300    0    13 Process  -122  -      C00000*  shell         "
        "shell \\x01\n"
        "    * outside the ROM\n"
        "  the whole image sums to FFFFFFFF\n"
        "  findings:\n"
        "    080216  pointerOutside   the init address 00C00000 of the tag at 080200 is outside "
        "the ROM\n"
        "    080220  idStringNotText  the ID string of the tag at 080200 holds control bytes\n"
        "\n"
        "short.rom: refused  Wrong size of file. Only 256/512kB/1MB Kickstarts are supported.\n");
}

TEST_F(VindleCheckTest, StructureJsonInEveryLine) {
    const AnalysisResult expected = analysed("ok.rom");
    // An accepted image, a file that is no image and a refused image, in this order; the indices
    // below rely on it.
    const RunResult result = run({"--structure", "--json", "ok.rom", "short.rom", "unknown.rom"});
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.status, 1);
    const std::vector<nlohmann::ordered_json> lines = jsonLines(result.out);
    ASSERT_EQ(lines.size(), 3u);

    const nlohmann::ordered_json& ok = lines[0];
    // The structure comes after all the members of the usual line, so the format without the
    // option is a prefix of this one.
    EXPECT_EQ(keysOf(ok).back(), "structure");
    EXPECT_EQ(ok["verdict"], "OK");  // the analysis's members stay as they are
    const nlohmann::ordered_json& structure = ok["structure"];
    EXPECT_EQ(structure["imageSize"], 524288);
    EXPECT_EQ(structure["moduleCount"], 43);
    EXPECT_EQ(structure["checksumsCorrect"], true);
    // The member belongs to images of more than one ROM; a single ROM has its own checksum and no
    // other.
    EXPECT_FALSE(structure.contains("wholeChecksumCorrect"));
    ASSERT_EQ(structure["roms"].size(), 1u);
    const nlohmann::ordered_json& rom = structure["roms"][0];
    EXPECT_EQ(rom["baseAddress"], 0xF80000);
    EXPECT_EQ(rom["baseAddressHex"], "F80000");
    EXPECT_EQ(rom["signatureHex"], "11144EF9");
    EXPECT_EQ(rom["catalogueRow"], unsigned{kick3_1_40_63});
    EXPECT_EQ(rom["release"], "3.1 (40.63)");
    EXPECT_EQ(rom["version"], 40);
    EXPECT_EQ(rom["revision"], 63);
    EXPECT_EQ(rom["checksumCorrect"], true);
    // A right checksum makes the sum over the ROM come to all ones.
    EXPECT_EQ(rom["romSum"], 0xFFFFFFFFu);
    EXPECT_EQ(rom["secondHeader"], false);
    // The six checks are those of the text table: signature, mark, release key, checksum, size and
    // autovectors.
    EXPECT_EQ(rom["checks"].size(), 6u);
    EXPECT_EQ(rom["checks"][0], (nlohmann::ordered_json{{"name", "signature"},
                                                        {"offset", 0},
                                                        {"offsetHex", "000000"},
                                                        {"value", "11144EF9"},
                                                        {"expected",
                                                         "11114EF9, 11144EF9, 11164EF9 or "
                                                         "11094EF9"},
                                                        {"passed", true}}));
    // ASSERT, because both lists are walked with one index in the loop.
    ASSERT_EQ(rom["modules"].size(), expected.modules.size());
    for (std::size_t k = 0; k < expected.modules.size(); ++k) {
        const ResidentModule& module = expected.modules[k];
        const nlohmann::ordered_json& m = rom["modules"][k];
        EXPECT_EQ(m["offset"], module.startOffset);
        EXPECT_EQ(m["address"], module.address);
        // The builder places these modules 100 (hexadecimal) bytes apart, and each tag's end
        // address points to where the next one begins.
        EXPECT_EQ(m["endSkip"], module.address + 0x100);
        EXPECT_EQ(m["name"], module.name.str());
        EXPECT_EQ(m["idString"], module.idString.str());
        EXPECT_EQ(m["typeName"], "Library");
        EXPECT_EQ(m["nameInside"], true);
    }
    // The first module in full, with its numbers: the tag is at F80000 + 100 = F80100, or
    // 16253184. It is 26 bytes long, so the name begins at F8011A, the address the builder also
    // gives as init. "module01.library" and its terminating zero take 17 bytes, which puts the ID
    // string at F8012B.
    EXPECT_EQ(rom["modules"][0], (nlohmann::ordered_json{{"offset", 256},
                                                         {"offsetHex", "000100"},
                                                         {"address", 16253184},
                                                         {"addressHex", "F80100"},
                                                         {"name", "module01.library"},
                                                         {"idString", "module01 40.1 (1.5.93)"},
                                                         {"version", 0},
                                                         {"type", 9},
                                                         {"typeName", "Library"},
                                                         {"priority", 0},
                                                         {"flags", 0},
                                                         {"flagNames", ""},
                                                         {"initAddress", 16253210},
                                                         {"initAddressHex", "F8011A"},
                                                         {"initInside", true},
                                                         {"endSkip", 16253440},
                                                         {"endSkipHex", "F80200"},
                                                         {"endSkipInside", true},
                                                         {"nameAddress", 16253210},
                                                         {"nameAddressHex", "F8011A"},
                                                         {"nameInside", true},
                                                         {"idStringAddress", 16253227},
                                                         {"idStringAddressHex", "F8012B"},
                                                         {"idStringInside", true}}));
    // The builder writes no footer: the ROM size word and the autovectors are findings.
    ASSERT_EQ(structure["findings"].size(), 2u);
    // The size word is 20 bytes before the end of the image: 80000 - 14 = 7FFEC in hexadecimal.
    EXPECT_EQ(structure["findings"][0]["kind"], "romSize");
    EXPECT_EQ(structure["findings"][0]["offset"], 0x7FFEC);
    EXPECT_EQ(structure["findings"][0]["offsetHex"], "07FFEC");
    EXPECT_EQ(structure["findings"][1]["kind"], "autovectors");

    // A file that is no image has no structure; a refused image has one.
    EXPECT_EQ(lines[1]["accepted"], false);
    // The member is there as null, so a reader of the JSON can rely on its name being present.
    EXPECT_TRUE(lines[1]["structure"].is_null());
    EXPECT_EQ(lines[2]["accepted"], false);
    EXPECT_EQ(lines[2]["failureText"],
              "\nUnknown Kickstart version (bytes 12-19).\nOnly original Kickstarts are "
              "supported.");
    EXPECT_EQ(lines[2]["structure"]["moduleCount"], 43);
    // The key of unknown.rom matches no row, and this too is null and not a number. The modules
    // are still listed, because the structure does not depend on the catalogue.
    EXPECT_EQ(lines[2]["structure"]["roms"][0]["catalogueRow"], nullptr);
}

TEST_F(VindleCheckTest, StructureOptionsAndQuiet) {
    // -q silences the structure too, and the refused file still sets the status.
    const RunResult quiet = run({"--structure", "-q", "ok.rom", "unknown.rom"});
    EXPECT_EQ(quiet.out, "");
    EXPECT_EQ(quiet.err, "");
    EXPECT_EQ(quiet.status, 1);
    // The structure is an addition to the checking output, so it cannot be joined with the modes
    // that write something else.
    for (const std::vector<std::string>& arguments : std::vector<std::vector<std::string>>{
             {"--structure", "--report", "ok.rom"},
             {"--structure", "--extract", "1", "-o", "x.bin", "ok.rom"},
             {"--structure", "--normalise", "-o", "x.bin", "ok.rom"},
             {"--structure", "--merge", "ok.rom", "bad.rom"}}) {
        const RunResult refused = run(arguments);
        EXPECT_EQ(refused.status, 2);
        // Looks for the two words separately, since either option may come first in the message.
        EXPECT_NE(refused.err.find("excludes"), std::string::npos) << refused.err;
        EXPECT_NE(refused.err.find("--structure"), std::string::npos) << refused.err;
        EXPECT_FALSE(fs::exists(folder_ / "x.bin"));
    }
}

// ---------------------------------------------------------------------------------------------
// Files that are written whole or not at all, readers that go away, hostile names


TEST_F(VindleCheckTest, ALinkAsOutputFileReplacesTheFileItPointsTo) {
    fs::create_directories(folder_ / "reports");
    writeFile(folder_ / "reports" / "kick.txt", "old");
    // The target is relative to the folder of the link, not to the one the tests run in.
    fs::create_symlink("reports/kick.txt", folder_ / "latest.txt");
    const RunResult kept = run({"--report", "-o", "latest.txt", "ok.rom"});
    EXPECT_EQ(kept.err, "vindle-check: latest.txt exists; give --force to replace it\n");
    const RunResult forced = run({"--report", "-o", "latest.txt", "--force", "ok.rom"});
    EXPECT_EQ(forced.err, "");
    EXPECT_EQ(forced.status, 0);
    // The link has to survive. Replacing the name latest.txt itself by a new file would give the
    // right contents under that name but lose the link and leave kick.txt old.
    EXPECT_TRUE(fs::is_symlink(folder_ / "latest.txt"));
    EXPECT_EQ(readFile(folder_ / "reports" / "kick.txt"), composeReport(analysed("ok.rom")));
}

TEST_F(VindleCheckTest, TheImageIsNeverTheOutputFile) {
    // Kept in memory before the runs, as a reference that does not change with the file on disk.
    const std::string image = readFile(folder_ / "ok.rom");
    fs::create_symlink("ok.rom", folder_ / "same.rom");
    // The plain name, a link to the file and another spelling of its path. Each is tried with
    // --force, which permits replacing an existing file but not the one being read.
    for (const char* output : {"ok.rom", "same.rom", "./ok.rom"}) {
        SCOPED_TRACE(output);
        const RunResult extract = run({"--extract", "1", "-o", output, "--force", "ok.rom"});
        EXPECT_EQ(extract.err, std::string("vindle-check: ") + output +
                                   " is the file being read; name another\n");
        EXPECT_EQ(extract.status, 2);
        // The same rule in another mode; the bytes of the image are compared after both runs.
        const RunResult report = run({"--report", "-o", output, "--force", "ok.rom"});
        EXPECT_EQ(report.status, 2);
        EXPECT_EQ(readFile(folder_ / "ok.rom"), image);
    }
}


// Names as a hostile folder may hold them: a line feed, an escape sequence that sets the terminal's
// title, bytes that are not UTF-8.
const std::string lineFeedName = "kick\n.rom";
const std::string escapeName = "title\x1B]0;pwned\a.rom";
const std::string latinName = "caf\xE9.rom";  // ISO-8859-1, not UTF-8

TEST_F(VindleCheckTest, NamesWithControlCharactersAreQuotedOnTheLineAndInMessages) {
    for (const std::string& name : {lineFeedName, escapeName, latinName})
        fs::copy_file(folder_ / "ok.rom", folder_ / name);
    // Begins at the colon, so that it can follow any of the quoted names.
    const std::string summary =
        ": OK  Kickstart 3.1 (40.63) for Amiga 500/600/2000, 512 kB, 1993, 43 resident modules\n";

    const RunResult lines = run({lineFeedName, escapeName, latinName, "ok.rom"});
    // A name is quoted when it holds control bytes or is not UTF-8; ok.rom stays as it is. The
    // plain parts stand in single quotes and the other bytes in $'...' as letters or octal
    // numbers: the byte E9 is 3 * 64 + 5 * 8 + 1, so it becomes \351.
    EXPECT_EQ(lines.out, "'kick'$'\\n''.rom'" + summary + "'title'$'\\033'']0;pwned'$'\\a''.rom'" +
                             summary + "'caf'$'\\351''.rom'" + summary + "ok.rom" + summary);
    EXPECT_EQ(lines.status, 0);

    // The same in a folder walk, and in every message that names a file.
    fs::create_directories(folder_ / "walk");
    fs::copy_file(folder_ / "ok.rom", folder_ / "walk" / lineFeedName);
    EXPECT_EQ(run({"-r", "walk"}).out, "'walk/kick'$'\\n''.rom'" + summary);
    struct Case {
        std::vector<std::string> arguments;
        std::string err;
    };
    // One message from each of four places: a path that is missing, an output that exists, a
    // module that is not there and a folder that cannot be written to. The second relies on the
    // copy made at the start of the test, which is what makes the output exist.
    const Case cases[] = {
        {{"gone\n.rom"}, "vindle-check: 'gone'$'\\n''.rom': no such file or folder\n"},
        {{"--report", "-o", lineFeedName, "ok.rom"},
         "vindle-check: 'kick'$'\\n''.rom' exists; give --force to replace it\n"},
        {{"--extract", "99", "-o", "x.bin", escapeName},
         "vindle-check: 'title'$'\\033'']0;pwned'$'\\a''.rom': there is no resident module 99 "
         "(give 1 to 43 or a module name)\n"},
        {{"--report", "-o", "no-such-folder/\x1B[2J.txt", "ok.rom"},
         "vindle-check: 'no-such-folder/'$'\\033''[2J.txt': Error saving report file: Can't open "
         "this file for write. Maybe its used by other program. (no such file or directory)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.err);
        const RunResult result = run(c.arguments);
        EXPECT_EQ(result.err, c.err);
        EXPECT_EQ(result.status, 2);
    }
    // A refused file of another form: the line that says what it is, and the command it suggests,
    // name the file quoted as well, on one line.
    std::string swapped = readFile(folder_ / "ok.rom");
    // Exchanges the two bytes of each word by hand, since this fixture has no prepared images. The
    // condition k + 1 < size keeps the second index inside the string.
    for (std::size_t k = 0; k + 1 < swapped.size(); k += 2)
        std::swap(swapped[k], swapped[k + 1]);
    writeFile(folder_ / "swapped\n.rom", swapped);
    const RunResult form = run({"swapped\n.rom"});
    // The name holds a line feed and is printed twice, at the start and in the suggested command.
    // A single raw one would raise this count above the one that ends the line.
    EXPECT_EQ(std::count(form.out.begin(), form.out.end(), '\n'), 1) << form.out;
    // rfind with position 0 can match at the very beginning alone, so this tests how the line
    // starts.
    EXPECT_EQ(form.out.rfind("'swapped'$'\\n''.rom': refused  ", 0), 0u) << form.out;
    // The command ends with the input's name, quoted so that it can be pasted into a shell.
    EXPECT_NE(form.out.find(" 'swapped'$'\\n''.rom'\n"), std::string::npos) << form.out;
    fs::copy_file(folder_ / "unknown.rom", folder_ / "unknown\n.rom");
    EXPECT_EQ(run({"--report", "unknown\n.rom"}).err,
              "vindle-check: 'unknown'$'\\n''.rom': refused  Unknown Kickstart version (bytes "
              "12-19). Only original Kickstarts are supported.\n");
}

// JSON text must be UTF-8, so a path with other bytes cannot be carried as it is. Such a line gets
// a second member with the path's bytes in hexadecimal.
TEST_F(VindleCheckTest, JsonCarriesTheExactBytesOfAPathThatIsNotUtf8) {
    // Two names that differ only in bytes that are not UTF-8 read the same in "path".
    for (const std::string& name : {std::string("x\xFF.rom"), std::string("x\xFE.rom"),
                                    std::string("caf\xC3\xA9.rom"), lineFeedName})
        fs::copy_file(folder_ / "unknown.rom", folder_ / name);
    const RunResult result =
        run({"--json", "x\xFF.rom", "x\xFE.rom", "caf\xC3\xA9.rom", lineFeedName, "ok.rom"});
    EXPECT_EQ(result.err, "");
    const std::vector<nlohmann::ordered_json> lines = jsonLines(result.out);
    ASSERT_EQ(lines.size(), 5u);
    // The byte that is not UTF-8 is replaced by U+FFFD, so this value is the same for both files.
    EXPECT_EQ(lines[0]["path"], "x\uFFFD.rom");
    // The bytes of the name in order: 78 is x, then ff, and 2e726f6d is ".rom". value() gives the
    // empty text when the member is missing, so the test fails with a comparison and not with an
    // exception.
    EXPECT_EQ(lines[0].value("pathBytes", ""), "78ff2e726f6d");
    EXPECT_EQ(lines[1]["path"], "x\uFFFD.rom");
    EXPECT_EQ(lines[1].value("pathBytes", ""), "78fe2e726f6d");
    // "pathBytes" comes directly after "path"; the rest is the usual line of a refused file.
    EXPECT_EQ(keysOf(lines[0]),
              (std::vector<std::string>{"path", "pathBytes", "accepted", "failureText", "crc32",
                                        "md5", "sha1", "known"}));
    EXPECT_EQ(lines[2]["path"], "caf\u00E9.rom");
    // The line feed is escaped in the JSON text and comes back when it is parsed. Unescaped it
    // would have cut the line in two, and the count of five lines above would fail.
    EXPECT_EQ(lines[3]["path"], lineFeedName);
    for (std::size_t k = 2; k < 5; ++k)
        EXPECT_FALSE(lines[k].contains("pathBytes")) << k;
}


TEST_F(VindleCheckTest, APathTooLongToExistIsAMissingPath) {
    // One name longer than a file system allows, and a path of short names longer than the system
    // takes in all.
    std::string deep;
    // Adds two characters at a time and stops at 4098, just past the 4096 that Linux takes as a
    // path. Each single name is one letter, so the length of the whole is the sole reason for the
    // failure.
    while (deep.size() <= 4096)
        deep += "d/";
    // The first name has 304 characters, more than the 255 bytes that common file systems allow
    // for one name.
    for (const std::string& path : {std::string(300, 'k') + ".rom", deep + "kick.rom"}) {
        const RunResult result = run({path});
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err,
                  "vindle-check: " + path + ": no such file or folder: the name is too long\n");
        // The same status as for a plain missing path; the message adds the reason and still gives
        // the full path.
        EXPECT_EQ(result.status, 2);
    }
}

}  // namespace
}  // namespace vindle
