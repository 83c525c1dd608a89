// SPDX-License-Identifier: MIT
#include "base/output_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/file_bytes.h"
#include "tests/support/image_builder.h"

namespace vindle {
namespace {

namespace fs = std::filesystem;
using vindle::testing::namesIn;

// The tests compare the failure texts whole, line break included, so a change of wording in the
// writer must be made here too. This one is expected where the target cannot be opened or its name
// may not be taken.
const std::string openText = "Can't open this file for write.\nMaybe its used by other program.";
// Expected once the writer has something open and a write, the sync or the move into place then
// fails.
const std::string writeText = "Can't write data to this file.\nMaybe disk has read/write errors.";
constexpr std::string_view caption = "Error saving report file";

using testing::readFile;
using testing::writeFile;

// Masking with 07777 drops the file type and keeps the permission, setuid, setgid and sticky bits:
// a regular file's 0100640 gives 0640. stat follows links, so a link yields its target's mode. If
// stat fails, the zeroed status gives 0 beside the recorded failure.
unsigned modeOf(const fs::path& path) {
    struct stat status {};
    EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
    return status.st_mode & 07777;
}

// Puts the writer's calls back as they were when a test has replaced some of them.
class CallsRestored {
public:
    // outputFileCalls() hands out one table shared by the whole process, so a replaced call would
    // otherwise still be in force in the next test.
    CallsRestored() : saved_(outputFileCalls()) {}
    // A destructor does this because a failing ASSERT returns from the test at once and would skip
    // a restore written at its end.
    ~CallsRestored() { outputFileCalls() = saved_; }

private:
    // Held by value: a reference would follow the table's changes and leave nothing to put back.
    OutputFileCalls saved_;
};

// An injected failure: the write call numbered failAt (from 1) fails with ENOSPC after it has put
// half the bytes asked on the disk, as a file system that fills up does; 0 fails none.
struct InjectedWrite {
    // Counts over every file written since the last reset, not per file, so a test that writes
    // twice must set it to 0 in between.
    static inline int calls = 0;
    static inline int failAt = 0;
    static inline std::string intruder;  // a file created under this name at the first write

    // At call failAt a request for 13 bytes puts 6 on the disk and returns 6. The error comes only
    // with the next call, so the writer must go on after a short write to meet it. A request for
    // one byte cannot be halved and fails straight away.
    static std::ptrdiff_t write(NativeFile fd, const void* data, std::size_t size) {
        ++calls;
        // By the first write the writer has already opened its own file, so the intruder appears
        // between that moment and the move to the final name.
        if (!intruder.empty() && calls == 1) writeFile(intruder, "someone else's file");
        if (failAt == 0 || calls < failAt) return platform::writeSome(fd, data, size);
        if (calls == failAt && size > 1) return platform::writeSome(fd, data, size / 2);
        // Every call after failAt ends here as well: a full disk stays full however often the
        // writer tries again.
        errno = ENOSPC;
        return -1;
    }
    static bool failingSync(NativeFile) {
        errno = EIO;
        return false;
    }
    // Touches nothing on the disk, so the finished temporary file is still there for the writer to
    // clear away.
    static int failingCommit(const char*, const char*, CommitMode) {
        errno = EIO;
        return -1;
    }
};

// Gives each test an empty folder of its own, so that a listing of it shows a forgotten temporary
// file as an extra name. The injected calls keep their state in statics that outlive a test, hence
// the reset in SetUp.
class OutputFile : public ::testing::Test {
protected:
    void SetUp() override {
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        folder_ = testing::tempPath(std::string("output-") + info->name());
        // Clears what an interrupted earlier run may have left under the same test name.
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        InjectedWrite::calls = 0;
        InjectedWrite::failAt = 0;
        InjectedWrite::intruder.clear();
    }
    void TearDown() override {
        std::error_code error;
        // The overload with an error code does not throw, so a folder that cannot be removed does
        // not fail the test.
        fs::remove_all(folder_, error);
    }

    // An empty result means success. The path is passed on as spelled, so a trailing slash reaches
    // the writer.
    std::optional<WriteFailure> write(const fs::path& path, WriteMode mode = WriteMode::Replace) {
        return writeFileParts(path.string(), parts_, caption, mode);
    }

    fs::path folder_;
    // The second part needs its length spelled out, since its zero byte would otherwise end it
    // after "second": 6 + 1 + 4 + 2 = 13. It shows that parts are written by length and not as C
    // strings.
    const std::string_view parts_[3] = {"first part\r\n", std::string_view("second\0part\r\n", 13),
                                        "third part\r\n"};
    // The parts joined: 12 + 13 + 12 = 37 bytes, again with an explicit length because of the zero
    // byte.
    const std::string whole_ = std::string("first part\r\nsecond\0part\r\nthird part\r\n", 37);
    CallsRestored restored_;
};

TEST_F(OutputFile, WritesThePartsAsTheWholeFileAndReplacesAnOldOne) {
    const fs::path path = folder_ / "report.txt";
    ASSERT_FALSE(write(path).has_value());
    EXPECT_EQ(readFile(path), whole_);

    // Far longer than the 37 bytes that follow, so any tail of the old file left behind would show
    // in the comparison.
    writeFile(path, std::string(9000, 'z'));
    ASSERT_FALSE(write(path).has_value());
    EXPECT_EQ(readFile(path), whole_);
    EXPECT_EQ(namesIn(folder_), std::vector<std::string>{"report.txt"});

    // One buffer, as text or as bytes.
    const std::vector<std::uint8_t> bytes{0x4A, 0xFC, 0x00, 0xFF};
    ASSERT_FALSE(writeFileBytes(path.string(), bytes, caption, WriteMode::Replace).has_value());
    EXPECT_EQ(readFile(path), std::string("\x4A\xFC\x00\xFF", 4));
    // Empty content is no error: the four bytes from before give way to a file of length zero.
    ASSERT_FALSE(writeFileBytes(path.string(), "", caption, WriteMode::Replace).has_value());
    EXPECT_EQ(readFile(path), "");
    EXPECT_EQ(namesIn(folder_), std::vector<std::string>{"report.txt"});
}

TEST_F(OutputFile, ANewFileHasTheUmasksModeAndAReplacedFileKeepsItsMode) {
    // With this mask a new file asked for with 0666 gets 0666 & ~027 = 0640. The old file's 0604
    // would be cut to 0600 by the same mask, so finding 0604 afterwards shows that the mode was
    // carried over and not made anew.
    const mode_t before = ::umask(027);
    const auto created = write(folder_ / "new.txt");
    const fs::path old = folder_ / "old.txt";
    writeFile(old, "old");
    ::chmod(old.c_str(), 0604);
    const auto replaced = write(old);
    ::umask(before);
    // The checks wait until the mask is put back: it belongs to the whole process, and an ASSERT
    // failing earlier would leave 027 to the later tests.
    ASSERT_FALSE(created.has_value());
    ASSERT_FALSE(replaced.has_value());
    EXPECT_EQ(modeOf(folder_ / "new.txt"), 0640u);
    EXPECT_EQ(modeOf(old), 0604u);
    EXPECT_EQ(readFile(old), whole_);
}

// Wherever the write fails, the old file keeps its bytes, no file appears where there was none,
// and the temporary file is gone.
TEST_F(OutputFile, AFailureAnywhereLeavesTheTargetAsItWas) {
    struct Case {
        const char* name;
        int failAt;  // the write call that fails, 0 for none
        bool failSync;
        bool failCommit;
    };
    const Case cases[] = {
        {"first write", 1, false, false}, {"second write, halfway", 2, false, false},
        {"last write", 3, false, false},  {"sync", 0, true, false},
        {"rename", 0, false, true},
    };
    const OutputFileCalls original = outputFileCalls();
    const fs::path path = folder_ / "kick.txt";
    for (const Case& c : cases) {
        for (const WriteMode mode : {WriteMode::Replace, WriteMode::KeepExisting}) {
            for (const bool oldFile : {true, false}) {
                // Without Replace an old file is refused before anything is written.
                if (oldFile && mode == WriteMode::KeepExisting) continue;
                SCOPED_TRACE(std::string(c.name) + (oldFile ? ", over an old file" : ", new file") +
                             (mode == WriteMode::Replace ? ", replace" : ", keep existing"));
                fs::remove(path);
                if (oldFile) writeFile(path, "the old report\r\n");
                // Starts each round from the real calls, or the failing sync of one case would
                // still be in place in the next.
                outputFileCalls() = original;
                if (c.failAt > 0) outputFileCalls().write = InjectedWrite::write;
                if (c.failSync) outputFileCalls().fsync = InjectedWrite::failingSync;
                if (c.failCommit) outputFileCalls().commit = InjectedWrite::failingCommit;
                InjectedWrite::calls = 0;
                InjectedWrite::failAt = c.failAt;

                const auto failure = write(path, mode);
                ASSERT_TRUE(failure.has_value());
                EXPECT_EQ(failure->caption, caption);
                // A failed sync or move is reported with the same text as a failed write, though
                // all the bytes went out.
                EXPECT_EQ(failure->text, writeText);
                if (oldFile) {
                    EXPECT_EQ(readFile(path), "the old report\r\n");
                    EXPECT_EQ(namesIn(folder_), std::vector<std::string>{"kick.txt"});
                } else {
                    // An empty listing rules out both a partly written target and a leftover
                    // temporary file.
                    EXPECT_EQ(namesIn(folder_), std::vector<std::string>{});
                }
            }
        }
    }
}

TEST_F(OutputFile, KeepExistingNeverReplacesAFileEvenOneThatAppearsMeanwhile) {
    const fs::path path = folder_ / "module.bin";
    writeFile(path, "there before");
    auto failure = write(path, WriteMode::KeepExisting);
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->text, openText);
    EXPECT_EQ(readFile(path), "there before");

    // Another program creates the file while this one writes: its file stays.
    fs::remove(path);
    // The call count is still 0 here, because the refused write above ran with the real calls; the
    // intruder therefore appears at the first write below.
    InjectedWrite::intruder = path.string();
    outputFileCalls().write = InjectedWrite::write;
    failure = write(path, WriteMode::KeepExisting);
    ASSERT_TRUE(failure.has_value());
    // The bytes were already written when the name turned out to be taken, yet this counts as a
    // failure to open, just like the early refusal above.
    EXPECT_EQ(failure->text, openText);
    EXPECT_EQ(readFile(path), "someone else's file");
    EXPECT_EQ(namesIn(folder_), std::vector<std::string>{"module.bin"});

    // With Replace the same race ends with the new file.
    fs::remove(path);
    // The injected write and the intruder's name are still set, so resetting the count alone makes
    // the file appear again during this write.
    InjectedWrite::calls = 0;
    ASSERT_FALSE(write(path, WriteMode::Replace).has_value());
    EXPECT_EQ(readFile(path), whole_);
}

TEST_F(OutputFile, FailsToOpenWhereNoFileCanBeMade) {
    fs::create_directories(folder_ / "a-folder");
    // Longer than the 255 bytes that the usual Linux file systems allow for one name.
    const std::string longName(300, 'n');
    // In turn: a parent that does not exist, a target that is itself a folder, a name that is too
    // long, and a path that ends in a slash and so names no file.
    for (const fs::path& path : {folder_ / "no-such-folder" / "report.txt", folder_ / "a-folder",
                                 folder_ / longName, fs::path(folder_.string() + "/")}) {
        SCOPED_TRACE(path);
        const auto failure = write(path);
        ASSERT_TRUE(failure.has_value());
        EXPECT_EQ(failure->caption, caption);
        EXPECT_EQ(failure->text, openText);
    }
    EXPECT_EQ(namesIn(folder_), std::vector<std::string>{"a-folder"});

    // Root is not held back by permission bits, so the write would succeed and prove nothing.
    if (::geteuid() != 0) {
        // A folder that the user may not write to: nothing can be made in it.
        fs::create_directories(folder_ / "locked");
        writeFile(folder_ / "locked" / "report.txt", "old");
        ::chmod((folder_ / "locked").c_str(), 0555);
        const auto failure = write(folder_ / "locked" / "report.txt");
        ::chmod((folder_ / "locked").c_str(), 0755);
        // The folder is made writable again before this check, which may leave the test; TearDown
        // could not empty it otherwise.
        ASSERT_TRUE(failure.has_value());
        EXPECT_EQ(failure->text, openText);
        EXPECT_EQ(readFile(folder_ / "locked" / "report.txt"), "old");
    }
}

TEST_F(OutputFile, ALinkedTargetReplacesTheFileTheLinkPointsTo) {
    fs::create_directories(folder_ / "real");
    writeFile(folder_ / "real" / "kick.txt", "old");
    // A relative link is read from the folder that holds it, not from the working directory, so a
    // writer that follows links itself must join the two.
    fs::create_symlink("real/kick.txt", folder_ / "link");
    fs::create_symlink("link", folder_ / "link-to-link");
    // Two links have to be followed here. Moving the new file onto the name as given would turn
    // the link into a regular file and leave the old text in "real".
    ASSERT_FALSE(write(folder_ / "link-to-link").has_value());
    EXPECT_TRUE(fs::is_symlink(folder_ / "link"));
    EXPECT_TRUE(fs::is_symlink(folder_ / "link-to-link"));
    EXPECT_EQ(readFile(folder_ / "real" / "kick.txt"), whole_);
    EXPECT_EQ(namesIn(folder_ / "real"), std::vector<std::string>{"kick.txt"});

    // A link to a file not yet made: the file is made where the link points.
    fs::create_symlink(folder_ / "real" / "new.txt", folder_ / "dangling");
    // A link that points to nothing does not count as an existing file, so KeepExisting lets the
    // write through.
    ASSERT_FALSE(write(folder_ / "dangling", WriteMode::KeepExisting).has_value());
    EXPECT_TRUE(fs::is_symlink(folder_ / "dangling"));
    EXPECT_EQ(readFile(folder_ / "real" / "new.txt"), whole_);

    // A loop of links names no file.
    fs::create_symlink("loop-b", folder_ / "loop-a");
    fs::create_symlink("loop-a", folder_ / "loop-b");
    const auto failure = write(folder_ / "loop-a");
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->text, openText);
    EXPECT_TRUE(fs::is_symlink(folder_ / "loop-a"));
}

TEST_F(OutputFile, DevicesAndPipesAreWrittenInPlace) {
    // Moving a finished file over this name would put a regular file in the device's place, so the
    // writer has to open the device and write into it.
    ASSERT_FALSE(write("/dev/null").has_value());
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
    EXPECT_EQ(namesIn(folder_), std::vector<std::string>{});

    // This device opens normally but refuses each write with ENOSPC, which is why the failure is
    // one of writing and not of opening.
    auto failure = write("/dev/full");
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->text, writeText);
    EXPECT_TRUE(fs::is_character_file("/dev/full"));

    failure = write("/dev/null", WriteMode::KeepExisting);
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->text, openText);

    // A pipe nobody reads fails at once; one with a reader gets the bytes.
    const fs::path pipe = folder_ / "pipe";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    // An ordinary open for writing waits until a reader comes, and here none ever does, so the
    // test would hang if the writer opened the pipe that way.
    failure = write(pipe);
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->text, openText);
    // Opened without blocking, the reading end does not wait for a writer. The 37 bytes fit in the
    // pipe's buffer, so one thread can write first and read afterwards.
    const int reader = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    ASSERT_FALSE(write(pipe).has_value());
    // Room for more than the 37 bytes expected, so that surplus output would show up too.
    std::string received(100, '\0');
    const ssize_t length = ::read(reader, received.data(), received.size());
    ::close(reader);
    ASSERT_GE(length, 0);
    received.resize(static_cast<std::size_t>(length));
    EXPECT_EQ(received, whole_);
    EXPECT_TRUE(fs::is_fifo(pipe));

    // A descriptor's name, as /dev/stdout is one: the bytes go into what it is open on.
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    // The name leads to the open pipe itself and not to a file in a folder, so there is no place
    // beside it for a temporary file.
    ASSERT_FALSE(write("/proc/self/fd/" + std::to_string(ends[1])).has_value());
    ::close(ends[1]);
    received.assign(100, '\0');
    const ssize_t got = ::read(ends[0], received.data(), received.size());
    ::close(ends[0]);
    ASSERT_GE(got, 0);
    received.resize(static_cast<std::size_t>(got));
    EXPECT_EQ(received, whole_);
}

// Runs in a child: writes under a file size limit, as `ulimit -f` sets it, and exits 0 when the
// writer reported the write failure.
void writeUnderSizeLimit(const std::string& path, const std::string& bytes) {
    ::signal(SIGXFSZ, SIG_IGN);
    // With SIGXFSZ ignored, a write beyond 4096 bytes returns an error instead of killing the
    // process, which gives the writer the chance to report it.
    const rlimit limit{4096, 4096};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    const auto failure = writeFileBytes(path, bytes, caption, WriteMode::Replace);
    ::_exit(failure && failure->text == writeText ? 0 : 1);
}

TEST_F(OutputFile, AFileSizeLimitLeavesTheOldFile) {
    const fs::path path = folder_ / "report.txt";
    writeFile(path, "the old report\r\n");
    const pid_t child = ::fork();
    // The limit is set in a child because a lowered hard limit cannot be raised again without
    // privilege. The child leaves through _exit and so never returns into the test runner.
    if (child == 0) writeUnderSizeLimit(path.string(), std::string(10000, 'r'));
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(readFile(path), "the old report\r\n");
    EXPECT_EQ(namesIn(folder_), std::vector<std::string>{"report.txt"});
}

TEST_F(OutputFile, AFullFileSystemLeavesTheOldFile) {
    const fs::path mount = folder_ / "small";
    fs::create_directories(mount);
    if (::geteuid() != 0 ||
        ::mount("tmpfs", mount.c_str(), "tmpfs", 0, "size=64k,mode=0755") != 0) {
        GTEST_SKIP() << "a small file system needs root and mount rights";
    }
    const fs::path path = mount / "report.txt";
    // The old file fits in the 65536 bytes, but old and new together need 80000, so space runs out
    // while the new one is being written beside it.
    writeFile(path, std::string(40000, 'o'));
    const auto failure =
        writeFileBytes(path.string(), std::string(40000, 'n'), caption, WriteMode::Replace);
    // Everything to be checked is read before the file system is detached, and the checks come
    // after that, so a failing ASSERT cannot leave it mounted under the test folder.
    const std::string kept = readFile(path);
    const std::vector<std::string> names = namesIn(mount);
    ::umount2(mount.c_str(), MNT_DETACH);
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->text, writeText);
    EXPECT_EQ(kept, std::string(40000, 'o'));
    EXPECT_EQ(names, std::vector<std::string>{"report.txt"});
}

// The files of a set appear together or not at all: a failed move of the second puts the first
// back, an old file with its bytes and a new one not at all.
struct CommitFailingFrom {
    // Counts the moves of one set. Each round sets it back to 0 before committing.
    static inline int calls = 0;
    static inline int failFrom = 0;
    static inline OutputFileCalls original{};
    static int commit(const char* from, const char* to, CommitMode mode) {
        // All calls from failFrom on fail, not just that one. With 2, the first file really moves
        // and the second does not, and putting the first back cannot rely on this call succeeding.
        if (++calls >= failFrom) {
            errno = EIO;
            return -1;
        }
        return original.commit(from, to, mode);
    }
};

TEST_F(OutputFile, StagedFilesAppearTogetherOrNotAtAll) {
    const std::vector<std::uint8_t> hi(64, 0x11);
    const std::vector<std::uint8_t> lo(64, 0x22);
    const fs::path hiPath = folder_ / "kick_hi.bin";
    const fs::path loPath = folder_ / "kick_lo.bin";
    for (const bool oldHi : {false, true}) {
        // 1 fails before anything has moved, 2 fails with the first file already in place, and 99
        // is never reached, so the whole set goes through.
        for (const int failFrom : {1, 2, 99}) {
            SCOPED_TRACE(std::string(oldHi ? "over an old hi file" : "no file before") +
                         ", the commit failing from move " + std::to_string(failFrom));
            fs::remove_all(folder_);
            fs::create_directories(folder_);
            if (oldHi) writeFile(hiPath, "old hi");
            // Taken while the table holds the real calls; the restore after each commit keeps it
            // so. If it picked up the replacement itself, commit would call itself without end.
            CommitFailingFrom::original = outputFileCalls();
            CommitFailingFrom::calls = 0;
            CommitFailingFrom::failFrom = failFrom;
            outputFileCalls().commit = CommitFailingFrom::commit;
            StagedFiles staged;
            ASSERT_FALSE(staged.add(hiPath.string(), hi, caption, WriteMode::Replace));
            ASSERT_FALSE(staged.add(loPath.string(), lo, caption, WriteMode::KeepExisting));
            // Staged files count from 0, so this is the lo file. Its bytes are complete on the
            // disk before anything is moved.
            EXPECT_EQ(readFile(staged.stagedPath(1)), std::string(64, 0x22));
            const auto failure = staged.commit();
            outputFileCalls() = CommitFailingFrom::original;
            if (failFrom == 99) {
                EXPECT_FALSE(failure.has_value());
                EXPECT_EQ(readFile(hiPath), std::string(64, 0x11));
                EXPECT_EQ(readFile(loPath), std::string(64, 0x22));
                EXPECT_EQ(namesIn(folder_.string()),
                          (std::vector<std::string>{"kick_hi.bin", "kick_lo.bin"}));
                continue;
            }
            ASSERT_TRUE(failure.has_value());
            // The failure names the file whose move failed, counted from 0: failing from move 2
            // gives index 1, the lo file.
            EXPECT_EQ(failure->index, static_cast<std::size_t>(failFrom - 1));
            EXPECT_EQ(failure->error, EIO);
            if (oldHi) {
                // With failFrom 2 the old bytes had already been replaced by the new ones, so this
                // checks that they were brought back.
                EXPECT_EQ(readFile(hiPath), "old hi");
                EXPECT_EQ(namesIn(folder_.string()), std::vector<std::string>{"kick_hi.bin"});
            } else {
                EXPECT_EQ(namesIn(folder_.string()), std::vector<std::string>{});
            }
        }
    }
}

TEST_F(OutputFile, StagedFilesNotCommittedLeaveNothingBehind) {
    writeFile(folder_ / "kept.bin", "there before");
    {
        // The inner block ends the set's life without a commit, so the listing after it shows what
        // the destructor leaves in the folder.
        StagedFiles staged;
        ASSERT_FALSE(staged.add((folder_ / "new.bin").string(), std::vector<std::uint8_t>(8, 1),
                                caption, WriteMode::KeepExisting));
        // An existing file under KeepExisting fails as the single write does.
        const auto refused = staged.add((folder_ / "kept.bin").string(),
                                        std::vector<std::uint8_t>(8, 2), caption,
                                        WriteMode::KeepExisting);
        // One refused file does not remove what was staged before it; new.bin's temporary file is
        // still the set's to clear away.
        ASSERT_TRUE(refused.has_value());
        EXPECT_EQ(refused->text, openText);
    }
    EXPECT_EQ(namesIn(folder_.string()), std::vector<std::string>{"kept.bin"});
    EXPECT_EQ(readFile(folder_ / "kept.bin"), "there before");
}

// A signal that ends the program while a file is being written: it ends as that signal ends it,
// and leaves its target as it was and no temporary file beside it, at every step of a single write
// and of a set.
struct SignalAt {
    static inline int signalNumber = 0;
    static inline const char* step = "";

    static std::ptrdiff_t write(NativeFile fd, const void* data, std::size_t size) {
        // Raised before the real write, when the writer's file is open but nothing has been put in
        // it by this call.
        if (std::string_view(step) == "write") ::raise(signalNumber);
        return platform::writeSome(fd, data, size);
    }
    static bool fsync(NativeFile fd) {
        if (std::string_view(step) == "fsync") ::raise(signalNumber);
        return platform::syncFile(fd);
    }
    static int commit(const char* from, const char* to, CommitMode mode) {
        if (std::string_view(step) == "commit") ::raise(signalNumber);
        // Answers 1 for an exchange, 0 for other moves and -1 on failure. It is reached only if
        // the signal did not end the child, and then the test fails on the exit status anyway.
        return ::rename(from, to) == 0 ? (mode == CommitMode::Exchange ? 1 : 0) : -1;
    }
};

TEST_F(OutputFile, ASignalMidWriteLeavesNoTemporaryAndTheTargetAsItWas) {
    for (const bool set : {false, true}) {
        for (const char* step : {"write", "fsync", "commit"}) {
            for (const int signalNumber : {SIGINT, SIGTERM, SIGHUP}) {
                SCOPED_TRACE(std::string(set ? "set, " : "single, ") + step + ", signal " +
                             std::to_string(signalNumber));
                fs::remove_all(folder_);
                fs::create_directories(folder_);
                writeFile(folder_ / "old.bin", "there before");
                // The signal has to end a whole process, so each combination runs in its own
                // child. The handlers and the replaced calls set there do not touch the test
                // runner.
                const pid_t child = ::fork();
                if (child == 0) {
                    removeTemporariesOnSignals();
                    SignalAt::signalNumber = signalNumber;
                    SignalAt::step = step;
                    outputFileCalls() = {SignalAt::write, SignalAt::fsync, SignalAt::commit};
                    if (set) {
                        // Stopped at the first write or sync, the set has only new.bin under way;
                        // stopped at the commit, both files are staged and both temporaries have
                        // to go.
                        StagedFiles staged;
                        const std::vector<std::uint8_t> bytes(64, 9);
                        staged.add((folder_ / "new.bin").string(), bytes, caption,
                                   WriteMode::KeepExisting);
                        staged.add((folder_ / "old.bin").string(), bytes, caption,
                                   WriteMode::Replace);
                        staged.commit();
                    } else {
                        write(folder_ / "old.bin");
                    }
                    ::_exit(0);
                }
                int status = 0;
                ASSERT_EQ(::waitpid(child, &status, 0), child);
                // A child that cleaned up and then exited normally, or that got past the signal
                // and reached its _exit(0), fails here. A parent shell must be able to see which
                // signal ended the program.
                ASSERT_TRUE(WIFSIGNALED(status)) << "the program ends as the signal ends it";
                EXPECT_EQ(WTERMSIG(status), signalNumber);
                // For a set this also shows that new.bin did not appear.
                EXPECT_EQ(namesIn(folder_.string()), std::vector<std::string>{"old.bin"});
                EXPECT_EQ(readFile(folder_ / "old.bin"), "there before");
            }
        }
    }
}

}  // namespace
}  // namespace vindle
