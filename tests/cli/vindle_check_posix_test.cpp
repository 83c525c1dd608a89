// SPDX-License-Identifier: MIT
// End-to-end tests of vindle-check that need a POSIX system's own means: a limit on the file size
// set in the program's process, a reader that goes away, a terminal for its output, and a user
// whom a file's rights keep out.
#include <fcntl.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "report/report.h"
#include "sequence/analysis.h"
#include "tests/cli/vindle_check_fixture.h"
#include "tests/support/catalogue_keys.h"
#include "tests/support/image_builder.h"

namespace vindle {
namespace {

// A write that fails (here: a file size limit, as `ulimit -f` sets it) leaves the old file as it
// was and no temporary file beside it, for the report and for a module.
TEST_F(VindleCheckTest, AWriteThatFailsLeavesTheOldFileWhole) {
    const std::string old = "the old report, kept\r\n";
    writeFile(folder_ / "report.txt", old);
    writeFile(folder_ / "module.bin", old);
    const auto limitFileSize = [] {
        const rlimit limit{1024, 1024};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    };
    const std::vector<std::string> names_before = [&] {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder_))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }();

    const RunResult report =
        run({"--report", "-o", "report.txt", "--force", "ok.rom"}, {}, limitFileSize);
    EXPECT_EQ(report.err,
              "vindle-check: report.txt: Error saving report file: Can't write data to this file. "
              "Maybe disk has read/write errors. (file too large)\n");
    EXPECT_EQ(report.status, 2);
    EXPECT_EQ(readFile(folder_ / "report.txt"), old);

    writeFile(folder_ / "big.rom", ImageBuilder().module({.length = 0x1000}).modules(42).build());
    const RunResult module =
        run({"--extract", "1", "-o", "module.bin", "--force", "big.rom"}, {}, limitFileSize);
    EXPECT_EQ(module.err,
              "vindle-check: module.bin: Error saving resident module file: Can't write data to "
              "this file. Maybe disk has read/write errors. (file too large)\n");
    EXPECT_EQ(module.status, 2);
    EXPECT_EQ(readFile(folder_ / "module.bin"), old);

    // Without --force a failed write leaves nothing that would block the next try.
    fs::remove(folder_ / "report.txt");
    const RunResult fresh = run({"--report", "-o", "report.txt", "ok.rom"}, {}, limitFileSize);
    EXPECT_EQ(fresh.status, 2);
    EXPECT_FALSE(fs::exists(folder_ / "report.txt"));
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder_))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    std::vector<std::string> expected = names_before;
    expected.push_back("big.rom");
    expected.erase(std::find(expected.begin(), expected.end(), "report.txt"));
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names, expected);
    EXPECT_EQ(run({"--report", "-o", "report.txt", "ok.rom"}).status, 0);
    EXPECT_EQ(readFile(folder_ / "report.txt"), composeReport(analysed("ok.rom")));
}

// `vindle-check -r big/ | head -1`: the reader goes away while results are still coming. The run
// ends with status 2 and says nothing, as cat says nothing.
TEST_F(VindleCheckTest, AReaderThatGoesAwayEndsTheRunSilentlyWithStatus2) {
    const fs::path roms = folder_ / "many";
    fs::create_directories(roms);
    for (int k = 0; k < 40; ++k)
        fs::copy_file(folder_ / "ok.rom",
                      roms / (std::string("k").append(std::to_string(k)).append(".rom")));
    for (const std::vector<std::string>& arguments :
         std::vector<std::vector<std::string>>{{"-r", "many"},
                                               {"-r", "--json", "many"},
                                               {"-r", "--report", "-j", "1", "many"},
                                               {"-r", "--report", "-j", "4", "many"}}) {
        SCOPED_TRACE(::testing::PrintToString(arguments));
        // The reader is gone before the first result.
        int closed[2];
        ASSERT_EQ(::pipe(closed), 0);
        ::close(closed[0]);
        const RunResult gone =
            run(arguments, "/dev/null", [&] { ::dup2(closed[1], STDOUT_FILENO); });
        ::close(closed[1]);
        EXPECT_EQ(gone.err, "");
        EXPECT_EQ(gone.status, 2);

        // The reader takes a little and goes, while the program waits on the full pipe.
        int ends[2];
        ASSERT_EQ(::pipe(ends), 0);
        const pid_t reader = ::fork();
        if (reader == 0) {
            ::close(ends[1]);
            char some[100];
            const ssize_t got = ::read(ends[0], some, sizeof some);
            ::_exit(got > 0 ? 0 : 1);
        }
        ::close(ends[0]);
        const RunResult early =
            run(arguments, "/dev/null", [&] { ::dup2(ends[1], STDOUT_FILENO); });
        ::close(ends[1]);
        int readerStatus = 0;
        ::waitpid(reader, &readerStatus, 0);
        EXPECT_EQ(early.err, "");
        // Lines of 40 files may all fit in the pipe before the reader goes: then the run ends
        // normally.
        if (arguments[1] == "--report") {
            EXPECT_EQ(early.status, 2);
        }
        EXPECT_TRUE(early.status == 0 || early.status == 2) << early.status;
    }
}

// 1.2 (33.180) with a virus checker's patch: the ID string of its 19th module is a console escape
// sequence with a bell and a line break, which the ROM text check lets through for this variant.
std::vector<std::uint8_t> patchedImage() {
    ImageBuilder b(0x40000);
    b.key(testing::catalogueKeys[kick1_2_33_180]).mark({0xA1, 0xE5, 0xD6, 0xDA}).storedChecksum(0x56F2E2A6);
    b.base(0xFC0000).modules(18);
    const std::size_t at = b.cursor();
    const std::size_t idAt = 0x30000;
    b.module().be32(at + 18, b.addressOf(idAt));
    b.text(idAt,
           "\x9B"
           "0;33m\aguard 1.2\r\n\x9B"
           "0m");
    b.modules(4);
    return b.build();
}

// Runs with standard output on a terminal (a pseudo-terminal that passes the bytes through as
// they are) and gives back what the terminal received.
RunResult runOnTerminal(const fs::path& folder, const std::vector<std::string>& arguments) {
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    EXPECT_GE(master, 0);
    ::grantpt(master);
    ::unlockpt(master);
    const std::string slavePath = ::ptsname(master);
    const int slave = ::open(slavePath.c_str(), O_RDWR | O_NOCTTY);
    termios raw{};
    ::tcgetattr(slave, &raw);
    ::cfmakeraw(&raw);
    ::tcsetattr(slave, TCSANOW, &raw);
    std::string received;
    std::thread reading([&] {
        char buffer[4096];
        for (ssize_t n; (n = ::read(master, buffer, sizeof buffer)) > 0;)
            received.append(buffer, static_cast<std::size_t>(n));
    });
    RunResult result =
        runCheck(folder, arguments, "/dev/null", [&] { ::dup2(slave, STDOUT_FILENO); });
    ::close(slave);  // the last writer gone, the reader sees the end
    reading.join();
    ::close(master);
    result.out = received;
    return result;
}

TEST_F(VindleCheckTest, AReportOnATerminalShowsItsControlBytesEscaped) {
    writeFile(folder_ / "patched.rom", patchedImage());
    const AnalysisResult expected = analysed("patched.rom");
    const std::string report = composeReport(expected);
    ASSERT_NE(report.find("\x9B"
                          "0;33m\aguard 1.2\r\n\x9B"
                          "0m\r\n"),
              std::string::npos);

    // To a file or a pipe: the report's exact bytes.
    EXPECT_EQ(run({"--report", "patched.rom"}).out, report);

    // To a terminal: the report's own CR LF, and everything inside its lines escaped.
    const RunResult shown = runOnTerminal(folder_, {"--report", "patched.rom"});
    EXPECT_EQ(shown.status, 0);
    std::string escaped = report;
    const std::string raw =
        "\x9B"
        "0;33m\aguard 1.2\r\n\x9B"
        "0m";
    escaped.replace(escaped.find(raw), raw.size(), "\\2330;33m\\aguard 1.2\\r\\n\\2330m");
    EXPECT_EQ(shown.out, escaped);
    EXPECT_EQ(shown.out.find('\x1B'), std::string::npos);
}

// A user whom the rights keep out, for the program's run: the run itself when it is not root's,
// else the unprivileged user it becomes (exit status 77 where it cannot).
void asUserKeptOut() {
    if (::geteuid() != 0) return;
    constexpr uid_t nobody = 65534;
    if (::setgroups(0, nullptr) != 0 || ::setgid(nobody) != 0 || ::setuid(nobody) != 0) {
        ::_exit(77);
    }
}

// An image that cannot be opened, found in a folder, is reported where it stands in the run with
// the words a named one gets, and the run goes on, in every mode and on any number of threads.
TEST_F(VindleCheckTest, AnImageFoundThatCannotBeOpenedIsReportedAsANamedOneIs) {
    const fs::path roms = folder_ / "roms";
    fs::create_directories(roms);
    fs::copy_file(folder_ / "ok.rom", roms / "a.rom");
    fs::copy_file(folder_ / "ok.rom", roms / "locked.rom");
    fs::copy_file(folder_ / "ok.rom", roms / "z.rom");
    writeFile(roms / "notes.txt", std::string("kickstart notes\n"));
    fs::permissions(folder_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                 fs::perms::others_read | fs::perms::others_exec);
    fs::permissions(roms, fs::status(folder_).permissions());
    fs::permissions(roms / "locked.rom", fs::perms::none);
    const std::string okAt =
        "OK  Kickstart 3.1 (40.63) for Amiga 500/600/2000, 512 kB, 1993, 43 resident modules\n";
    const std::string passedOver =
        "vindle-check: 1 file was passed over: no image or form has its size\n";
    for (const std::vector<std::string>& mode : std::vector<std::vector<std::string>>{
             {}, {"-q"}, {"--json"}, {"--report"}}) {
        std::vector<std::string> found{"-r", "-j", "1", "roms"};
        found.insert(found.end(), mode.begin(), mode.end());
        std::vector<std::string> named{"roms/a.rom", "roms/locked.rom", "roms/z.rom"};
        named.insert(named.end(), mode.begin(), mode.end());
        const RunResult one = run(found, {}, asUserKeptOut);
        if (one.status == 77) GTEST_SKIP() << "no user here whom the rights keep out";
        const RunResult byName = run(named, {}, asUserKeptOut);
        EXPECT_EQ(one.out, byName.out);
        EXPECT_EQ(one.err, byName.err + passedOver);
        EXPECT_EQ(one.status, byName.status);
        EXPECT_NE(one.err.find("roms/locked.rom: cannot be opened: Permission denied\n"),
                  std::string::npos);
        if (mode.empty()) {
            EXPECT_EQ(one.out, "roms/a.rom: " + okAt + "roms/z.rom: " + okAt);
        }
        found[2] = "8";
        const RunResult eight = run(found, {}, asUserKeptOut);
        EXPECT_EQ(eight.out, one.out);
        EXPECT_EQ(eight.err, one.err);
    }
    fs::permissions(roms / "locked.rom", fs::perms::owner_all);
}

}  // namespace
}  // namespace vindle
