// SPDX-License-Identifier: MIT
// vindle-check and vindle-rom on collections as people keep them: archives of every kind made from
// builder images by libarchive's writer, Kickstart disks, images through a pipe, and a run that
// goes on past a path it cannot read.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "forms/kickstart_disk.h"
#include "tests/support/program_run.h"
#include "tests/support/archive_builder.h"
#include "tests/support/file_bytes.h"
#include "tests/support/image_builder.h"

namespace vindle {
namespace {

namespace fs = std::filesystem;
using testing::ArchiveKind;
using testing::ArchiveMember;
using testing::asString;
using testing::ImageBuilder;
using testing::makeArchive;
using testing::RunResult;
using testing::runProgram;

using testing::readFile;
using testing::writeFile;

// What follows "PATH: " for the 512 kB image in good_ (0x80000 bytes). The tests compare whole
// output lines, so a change to the programs' wording has to be made here too.
const std::string okLine =
    "OK  Kickstart 3.1 (40.63) for Amiga 500/600/2000, 512 kB, 1993, 43 resident modules";
// The same for the accepted images of 0x40000 bytes, which is 256 kB.
const std::string ok256Line = "OK  Kickstart 1.2 (33.166) for Amiga 1000, 256 kB, 1986, 23 resident modules";
// The line for refused_, which is built with 42 modules where okLine counts 43. Its checksum is
// right, so the number of modules is the reason shown.
const std::string refusedLine =
    "refused  Wrong number of resident modules. Only original Kickstarts are supported.  [boot "
    "scan: 42 resident modules, ROM checksum right]";
const std::string wrongSizeLine =
    "refused  Wrong size of file. Only 256/512kB/1MB Kickstarts are supported.";

// Runs the two built programs on files in a folder made for the test. Relative names in the
// arguments are looked up in that folder, which is why the expected output shows them without a
// path before them.
class Collections : public ::testing::Test {
protected:
    void SetUp() override {
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string("collections-") + info->name();
        // GoogleTest puts a slash in the names of parameterised tests, and in a path that would
        // mean a subfolder.
        for (char& c : name) {
            if (c == '/') c = '-';
        }
        folder_ = testing::tempPath(name);
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        // Tests that need a plain accepted file beside their own can name ok.rom without writing
        // it.
        writeFile(folder_ / "ok.rom", good_);
    }
    void TearDown() override {
        std::error_code error;
        fs::remove_all(folder_, error);
    }

    // Standard input is empty unless a test gives some, so a program that reads it meets its end
    // at once.
    RunResult check(const std::vector<std::string>& arguments, const std::string& input = {}) {
        testing::RunSettings settings;
        settings.input = input;
        return runProgram(VINDLE_CHECK_BINARY, folder_, arguments, settings);
    }
    RunResult rom(const std::vector<std::string>& arguments) {
        testing::RunSettings settings;
        settings.input = std::string();
        return runProgram(VINDLE_ROM_BINARY, folder_, arguments, settings);
    }
    void put(const std::string& name, const std::string& bytes) { writeFile(folder_ / name, bytes); }

    // GoogleTest makes a new fixture object for each test, so these images are built again for
    // each and no test can change another's.
    const std::string good_ = asString(testing::acceptedImage(0x80000, 1));
    const std::string refused_ = asString(ImageBuilder().modules(42).build());
    fs::path folder_;
};

// Every kind of archive: its entries of an image's size checked as files, named ARCHIVE/ENTRY, in
// archive order; the note beside them passed over and counted.
TEST_F(Collections, EveryKindOfArchiveIsCheckedEntryByEntry) {
    // These kinds can hold several members, so all of them get the same three: an accepted image,
    // a note and a refused image. The kinds that compress a single file follow in a loop of their
    // own.
    const ArchiveKind kinds[] = {ArchiveKind::Zip,      ArchiveKind::SevenZip, ArchiveKind::Lha,
                                 ArchiveKind::Tar,      ArchiveKind::TarGzip,  ArchiveKind::TarBzip2,
                                 ArchiveKind::TarXz,    ArchiveKind::TarZstd};
    for (ArchiveKind kind : kinds) {
        const std::string name = "set" + std::string(testing::archiveEnding(kind));
        SCOPED_TRACE(name);
        put(name, makeArchive(kind, {{"kick31.rom", good_},
                                     {"notes.txt", "kept beside\n"},
                                     {"patched.rom", refused_}}));
        const RunResult result = check({name});
        EXPECT_EQ(result.out, name + "/kick31.rom: " + okLine + "\n" + name + "/patched.rom: " +
                                  refusedLine + "\n");
        // The note's 12 bytes fit no image or form. It is counted on standard error without being
        // named, and leaves standard output to the results.
        EXPECT_EQ(result.err, "vindle-check: 1 file was passed over: no image or form has its size\n");
        // The refused image causes the 1; files passed over do not raise the status, as other
        // tests here show with a status of 0.
        EXPECT_EQ(result.status, 1);
    }
    for (ArchiveKind kind : {ArchiveKind::Gzip, ArchiveKind::Xz}) {
        const std::string name = "kick" + std::string(testing::archiveEnding(kind));
        SCOPED_TRACE(name);
        // One compressed file makes an archive of one entry, which still gets the form
        // ARCHIVE/ENTRY.
        put(name, makeArchive(kind, {{"kick.rom", good_}}));
        const RunResult result = check({name});
        EXPECT_EQ(result.out, name + "/kick.rom: " + okLine + "\n");
        EXPECT_EQ(result.status, 0);
    }
}

TEST_F(Collections, EntriesThatCannotBeReadAreNamedAndPassedOver) {
    // Three archives are nested: deeper.zip lies in inner.tar.gz, which lies in nested.zip. The
    // image at the second level is still checked, while the archive at the third is named and left
    // closed.
    const std::string deepest = makeArchive(ArchiveKind::Zip, {{"deep.rom", good_}});
    const std::string inner = makeArchive(ArchiveKind::TarGzip,
                                          {{"inner.rom", good_}, {"deeper.zip", deepest}});
    put("nested.zip", makeArchive(ArchiveKind::Zip, {{"inner.tar.gz", inner}, {"top.rom", good_}}));
    // The third value marks the member as encrypted. The open member after it must still be read,
    // so one locked entry does not end the archive.
    put("locked.zip", makeArchive(ArchiveKind::Zip, {{"secret.rom", good_, true}, {"open.rom", good_}}));
    // Only the first three letters matter to the test; the thousand bytes after them are filler
    // and no real archive.
    put("amiga.lzx", "LZX" + std::string(1000, '\1'));
    const RunResult result = check({"locked.zip", "nested.zip", "amiga.lzx"});
    EXPECT_EQ(result.out, "locked.zip/open.rom: " + okLine + "\nnested.zip/inner.tar.gz/inner.rom: " +
                              okLine + "\nnested.zip/top.rom: " + okLine + "\n");
    // The messages follow the order of the arguments, and the closing count of 3 takes in the
    // encrypted entry, the innermost archive and the LZX file.
    EXPECT_EQ(result.err,
              "vindle-check: locked.zip/secret.rom: passed over: the entry is encrypted\n"
              "vindle-check: nested.zip/inner.tar.gz/deeper.zip: passed over: an archive inside an "
              "archive inside an archive is not opened\n"
              "vindle-check: amiga.lzx: passed over: an LZX archive, which cannot be read here\n"
              "vindle-check: 3 files were passed over: they cannot be read here (named above)\n");
    // What could not be read was passed over and the images that were read are accepted, so the
    // status stays 0.
    EXPECT_EQ(result.status, 0);
}

TEST_F(Collections, ADamagedArchiveOrAZipBombEndsItsReadingWithStatus2) {
    const std::string whole =
        makeArchive(ArchiveKind::Zip, {{"a.rom", good_}, {"b.rom", asString(testing::acceptedImage(0x80000, 2))}});
    // A cut at three quarters has to fall after the first image and before the end of the second,
    // so that a.rom is reported before the damage is met.
    put("cut.zip", whole.substr(0, whole.size() * 3 / 4));
    // The zeros unpack to 104857600 bytes. For them alone to exceed 500 times the archive's size,
    // the whole archive must stay below 209715 bytes, so kick.rom has to compress well too.
    put("bomb.zip", makeArchive(ArchiveKind::Zip, {{"zeros.bin", std::string(std::size_t{100} << 20, '\0')},
                                                   {"kick.rom", good_}}));
    const RunResult result = check({"cut.zip", "bomb.zip", "ok.rom"});
    // Takes the first line with its newline. Without any newline, npos + 1 wraps to 0 and the
    // empty string fails the comparison.
    EXPECT_EQ(result.out.substr(0, result.out.find('\n') + 1), "cut.zip/a.rom: " + okLine + "\n");
    EXPECT_NE(result.out.find("ok.rom: " + okLine + "\n"), std::string::npos);
    // Only the fixed start of the message is compared; the detail after the last colon is left
    // open.
    EXPECT_NE(result.err.find("vindle-check: cut.zip: the archive is damaged or cut short: "),
              std::string::npos)
        << result.err;
    EXPECT_NE(result.err.find("vindle-check: bomb.zip: the archive unpacks to more than 500 times "
                              "its size (a zip bomb); the rest is not read\n"),
              std::string::npos)
        << result.err;
    // An archive that could not be read to its end gives 2, even though other images in the run
    // were accepted.
    EXPECT_EQ(result.status, 2);
}

TEST_F(Collections, EntryNamesAreQuotedAndCarriedInJson) {
    // The name holds a newline and an escape character, which printed raw would break the line in
    // two and could change the terminal's colours.
    put("names.zip", makeArchive(ArchiveKind::Zip, {{"kick\n\033[31m.rom", good_}}));
    const RunResult lines = check({"names.zip"});
    // The backslashes are doubled for C++: the program prints \n and \033 as visible text inside
    // shell quoting, so the result stays on one line.
    EXPECT_EQ(lines.out, "'names.zip/kick'$'\\n\\033''[31m.rom': " + okLine + "\n");
    const RunResult json = check({"--json", "names.zip", "missing.rom"});
    std::istringstream in(json.out);
    std::string line;
    ASSERT_TRUE(std::getline(in, line));
    const nlohmann::json entry = nlohmann::json::parse(line);
    // Parsing undoes JSON's own escapes, so the fields must give the name's exact bytes, without
    // the shell quoting used in plain lines.
    EXPECT_EQ(entry["path"], "names.zip/kick\n\033[31m.rom");
    EXPECT_EQ(entry["archive"], "names.zip");
    EXPECT_EQ(entry["entry"], "kick\n\033[31m.rom");
    EXPECT_EQ(entry["accepted"], true);
    ASSERT_TRUE(std::getline(in, line));
    // Comparing parsed values ignores spacing and the order of keys, but an extra or missing field
    // still fails. With --json the error takes its place among the results on standard output.
    EXPECT_EQ(nlohmann::json::parse(line),
              nlohmann::json::parse(R"({"path":"missing.rom","error":{"kind":"missing",
                                    "text":"no such file or folder"}})"));
    EXPECT_EQ(json.status, 2);
}

TEST_F(Collections, AMissingPathBetweenTwoGoodOnesIsReportedInItsPlace) {
    put("other.rom", asString(testing::acceptedImage(0x40000, 3)));
    fs::create_directory(folder_ / "folder");
    for (const char* jobs : {"1", "4"}) {
        // The paths that fail stand between the good ones, so the run must go on past them. With
        // four threads the messages must still come in the order of the arguments.
        const RunResult result =
            check({"-j", jobs, "ok.rom", "missing.rom", "folder", "other.rom"});
        EXPECT_EQ(result.out, "ok.rom: " + okLine + "\nother.rom: " + ok256Line + "\n");
        EXPECT_EQ(result.err,
                  "vindle-check: missing.rom: no such file or folder\n"
                  "vindle-check: folder: a folder; give -r to check the files in it\n");
        EXPECT_EQ(result.status, 2);
    }
}

TEST_F(Collections, StandardInputIsReadLikeAFile) {
    struct Case {
        std::string what;
        std::string input;
        std::string out;
        std::string err;
        int status;
    };
    // Empty input is an image of the wrong size, hence status 1, whereas input that is too long is
    // a failure to read, hence 2. The long case has 4194304 + 12 = 4194316 bytes, one more than
    // the 4194315 allowed.
    const Case cases[] = {
        {"an image", good_, "-: " + okLine + "\n", "", 0},
        {"an archive", makeArchive(ArchiveKind::TarXz, {{"k.rom", good_}}), "-/k.rom: " + okLine + "\n",
         "", 0},
        {"nothing", "", "-: " + wrongSizeLine + "\n", "", 1},
        {"too long", std::string(0x400000 + 12, 'x'), "",
         "vindle-check: -: standard input gives more than 4194315 bytes, more than any image or "
         "form has\n",
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const RunResult result = check({"-"}, c.input);
        EXPECT_EQ(result.out, c.out);
        EXPECT_EQ(result.err, c.err);
        EXPECT_EQ(result.status, c.status);
    }
    // Standard input can be read through just once, so naming it twice is refused with status 2.
    const RunResult twice = check({"-", "-"});
    EXPECT_EQ(twice.status, 2);
    EXPECT_NE(twice.err.find("may be given once"), std::string::npos);
    const RunResult written = check({"--normalise", "-o", "plain.rom", "-"}, good_);
    // The result line names the file written, not the "-" it was read from.
    EXPECT_EQ(written.out, "plain.rom: " + okLine + "\n");
    EXPECT_EQ(readFile(folder_ / "plain.rom"), good_);
}

TEST_F(Collections, AKickstartDiskIsAForm) {
    const std::string image = asString(testing::acceptedImage(0x40000, 4));
    const std::string disk = asString(*makeKickstartDisk(Bytes(
        reinterpret_cast<const std::uint8_t*>(image.data()), image.size())));
    put("kick.adf", disk);
    // A single byte more and the file is no longer taken for a disk: it gets the wrong-size line
    // without the part about an image inside.
    put("near.adf", disk + '\0');
    const RunResult result = check({"kick.adf", "near.adf"});
    EXPECT_EQ(result.out, "kick.adf: " + wrongSizeLine + "  =>  Kickstart disk, image at 000200: " +
                              ok256Line +
                              "; plain image: vindle-check --normalise -o kick-plain.rom kick.adf\n"
                              "near.adf: " +
                              wrongSizeLine + "\n");
    // The status judges the files as they stand. Both have the wrong size, so it is 1 although the
    // image inside kick.adf is accepted.
    EXPECT_EQ(result.status, 1);
    const RunResult plain = rom({"plain", "kick.adf", "-o", "plain.rom"});
    EXPECT_EQ(plain.status, 0) << plain.err;
    // The image must come out byte for byte as it was before it was put on the disk.
    EXPECT_EQ(readFile(folder_ / "plain.rom"), image);
}

// --normalise and vindle-rom plain take an entry of an archive as ARCHIVE/ENTRY; nothing is
// written beside the archive but the file asked for.
TEST_F(Collections, ThePlainImageOfAnArchivesEntry) {
    // The entry's own name contains a slash, so the path has to be split after set.7z and not at
    // its last slash.
    put("set.7z", makeArchive(ArchiveKind::SevenZip, {{"roms/kick.rom", good_}}));
    const RunResult normalised = check({"--normalise", "-o", "a.rom", "set.7z/roms/kick.rom"});
    EXPECT_EQ(normalised.out, "a.rom: " + okLine + "\n");
    EXPECT_EQ(readFile(folder_ / "a.rom"), good_);
    const RunResult plain = rom({"plain", "set.7z/roms/kick.rom", "-o", "b.rom"});
    EXPECT_EQ(plain.status, 0) << plain.err;
    EXPECT_EQ(readFile(folder_ / "b.rom"), good_);
    const RunResult none = check({"--normalise", "-o", "c.rom", "set.7z/other.rom"});
    EXPECT_EQ(none.err, "vindle-check: set.7z/other.rom: the archive holds no entry of that name\n");
    EXPECT_EQ(none.status, 2);
    // A name not found in the archive must not leave an empty output file behind.
    EXPECT_FALSE(fs::exists(folder_ / "c.rom"));
}

// Files in a folder of no size an image or a form has are passed over and counted, whoever looks
// at their sizes (the walk, or the threads that check the files); a folder with nothing to check
// says so first, whatever -j is.
TEST_F(Collections, FilesOfNoImagesSizeArePassedOverWhateverTheThreads) {
    struct Case {
        std::string what;
        std::vector<std::pair<std::string, std::string>> files;
        std::string out;
        std::string err;
    };
    // Kept apart from the count because it must come before it, and because the -q check below has
    // to take it off again.
    const std::string noneFound = "vindle-check: no image files found\n";
    const Case cases[] = {
        {"an empty folder", {}, "", noneFound},
        {"notes only",
         {{"notes.txt", "kept beside\n"}, {"sub/readme", "and more\n"}},
         "",
         noneFound + "vindle-check: 2 files were passed over: no image or form has its size\n"},
        {"an image among notes",
         {{"notes.txt", "kept beside\n"}, {"sub/kick.rom", good_}, {"sub/z.txt", "z\n"}},
         "set/sub/kick.rom: " + okLine + "\n",
         "vindle-check: 2 files were passed over: no image or form has its size\n"},
    };
    for (const Case& c : cases) {
        // The folder is made anew for each case, always with an empty "sub", so even the case
        // without files has a subfolder to walk.
        fs::remove_all(folder_ / "set");
        fs::create_directories(folder_ / "set" / "sub");
        for (const auto& [name, bytes] : c.files)
            writeFile(folder_ / "set" / name, bytes);
        for (const char* jobs : {"1", "4"}) {
            SCOPED_TRACE(c.what + ", -j " + jobs);
            const RunResult result = check({"-r", "-j", jobs, "set"});
            EXPECT_EQ(result.out, c.out);
            EXPECT_EQ(result.err, c.err);
            EXPECT_EQ(result.status, 0);
            // -q drops the results and the note of none found, never the count.
            const RunResult quiet = check({"-r", "-q", "-j", jobs, "set"});
            EXPECT_EQ(quiet.out, "");
            // Removes the note of none found when the text starts with it. For the empty folder
            // that leaves nothing; for the image among notes, find gives npos, so the whole text
            // is still expected.
            EXPECT_EQ(quiet.err, c.err.substr(c.err.find(noneFound) == 0 ? noneFound.size() : 0));
        }
    }
    // -o takes exactly one image: the notes beside it do not count.
    const RunResult report = check({"-r", "--report", "-o", "report.txt", "set"});
    EXPECT_EQ(report.err, "");
    EXPECT_EQ(report.status, 0);
    EXPECT_TRUE(fs::exists(folder_ / "report.txt"));
}

// One worker reads an archive; the lines keep path order and archive order whatever -j is.
TEST_F(Collections, OrderDoesNotDependOnTheNumberOfThreads) {
    std::vector<ArchiveMember> members;
    for (unsigned k = 0; k < 12; ++k) {
        // Members 0, 3, 6 and 9 are refused and the other eight accepted, the latter made with
        // different numbers, so a swapped pair of lines would show in the output.
        members.push_back({"k" + std::to_string(k) + ".rom",
                           k % 3 == 0 ? refused_ : asString(testing::acceptedImage(0x40000, k))});
    }
    fs::create_directory(folder_ / "set");
    // The files are written in an order other than that of their names, so output that followed
    // creation order would not start with a.rom.
    writeFile(folder_ / "set" / "b.zip", makeArchive(ArchiveKind::Zip, members));
    writeFile(folder_ / "set" / "a.rom", good_);
    writeFile(folder_ / "set" / "c.tar", makeArchive(ArchiveKind::Tar, members));
    // The run with one thread is the reference for the others; the checks at the end make sure its
    // own order is right.
    const RunResult serial = check({"-r", "-j", "1", "set"});
    for (const char* jobs : {"2", "8"}) {
        const RunResult parallel = check({"-r", "-j", jobs, "set"});
        EXPECT_EQ(parallel.out, serial.out);
        EXPECT_EQ(parallel.status, serial.status);
    }
    EXPECT_EQ(serial.out.substr(0, serial.out.find('\n')), "set/a.rom: " + okLine);
    EXPECT_NE(serial.out.find("set/b.zip/k11.rom"), std::string::npos);
    // In archive order k2 comes before k10, but sorting by name would put k10 first, so this
    // catches entries being sorted.
    EXPECT_LT(serial.out.find("set/b.zip/k2.rom"), serial.out.find("set/b.zip/k10.rom"));
}

}  // namespace
}  // namespace vindle
