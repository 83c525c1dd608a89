// SPDX-License-Identifier: MIT
#include "base/image_file.h"

#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <fcntl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "tests/support/image_builder.h"

namespace vindle {
namespace {

using testing::tempPath;
using testing::writeTempFile;

// The failure texts are compared whole, with their leading line break, so a change of wording or
// of line breaks fails these tests.
const std::string wrongSize = "\nWrong size of file.\nOnly 256/512kB/1MB Kickstarts are supported.";
const std::string cannotOpen = "\nCan't open this file for read.\nMaybe its used by other program.";
const std::string cannotRead =
    "\nCan't read data from this file.\nMaybe disk has read/write errors.";

TEST(ImageFile, AcceptsExactlyTheThreeKickstartSizes) {
    struct Case {
        std::size_t size;
        bool accepted;
    };
    // 0x40000 is 262144, so 262143 and 262145 lie one byte to each side of the smallest accepted
    // size. 0x20000 is half of that size, and 0x200000 is twice the largest.
    const Case cases[] = {{0x40000, true}, {0x80000, true}, {0x100000, true}, {0, false},
                          {262143, false}, {262145, false}, {0x20000, false}, {0x200000, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        std::vector<std::uint8_t> bytes(c.size, 0x5A);
        // End bytes that differ from the filling make a shifted read compare unequal. The guard is
        // needed because front() and back() of an empty vector are undefined.
        if (c.size > 0) bytes.front() = 0x11, bytes.back() = 0x99;
        const std::string path = writeTempFile("size.rom", bytes);
        Outcome<ImageBytes> read = readImageFile(path);
        // A wrong verdict ends the test here, so value() is reached only after a success.
        ASSERT_EQ(read.succeeded(), c.accepted);
        if (c.accepted) {
            EXPECT_EQ(read.value(), bytes);
        } else {
            EXPECT_EQ(read.shownFailureText(), wrongSize);
        }
    }
}

TEST(ImageFile, RefusesAFileWhoseSizeDoesNotFitIn32Bits) {
    // High half 1, low half 0x40000: the low half alone would pass.
    const std::string path = tempPath("huge.rom");
    { std::ofstream create(path, std::ios::binary); }
    std::error_code error;
    // 4,295,229,440 is 4,294,967,296 + 262,144. Growing the file leaves a hole instead of writing
    // 4 GB, and the error_code form lets a file system that refuses this lead to a skip, not an
    // exception.
    std::filesystem::resize_file(path, 4'295'229'440ull, error);
    if (error) GTEST_SKIP() << "no sparse files here: " << error.message();
    Outcome<ImageBytes> read = readImageFile(path);
    // The file goes before the assertions, so a failed one does not leave its huge length behind.
    std::filesystem::remove(path);
    ASSERT_FALSE(read.succeeded());
    EXPECT_EQ(read.shownFailureText(), wrongSize);
}

TEST(ImageFile, RefusesWhatCannotBeOpenedAsAFile) {
    // On Linux a plain read-only open of a folder succeeds, yet the text expected here is the one
    // for a failed open.
    const std::filesystem::path folder = tempPath("a-folder.rom");
    std::filesystem::create_directories(folder);
    for (const std::string& path : {tempPath("does-not-exist.rom"), folder.string()}) {
        SCOPED_TRACE(path);
        Outcome<ImageBytes> read = readImageFile(path);
        ASSERT_FALSE(read.succeeded());
        EXPECT_EQ(read.shownFailureText(), cannotOpen);
    }
}

TEST(ImageFile, RefusesAPipeWithoutWaitingForAWriter) {
    const std::string path = tempPath("pipe.rom");
    std::filesystem::remove(path);
    // Nobody ever opens this pipe for writing, so a blocking open for reading would hang the test
    // here instead of failing it.
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    Outcome<ImageBytes> read = readImageFile(path);
    ASSERT_FALSE(read.succeeded());
    EXPECT_EQ(read.shownFailureText(), wrongSize);
}

TEST(ImageFile, RefusesASocketAsAFileOfNoSize) {
    const std::string path = tempPath("socket.rom");
    // bind() makes the file itself and fails when the name is already taken, so one left by an
    // earlier run has to go first.
    std::filesystem::remove(path);
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // sun_path is an array of fixed size. The path must be shorter than it, because the copy below
    // takes size() + 1 bytes to bring the closing zero along.
    if (path.size() >= sizeof address.sun_path) GTEST_SKIP() << "temporary path too long";
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    // Binding is what creates the socket's file. On Linux, open() on such a file fails, but the
    // reader has to answer with the size text and not the open text.
    ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    const Outcome<ImageBytes> read = readImageFile(path);
    ::close(listener);
    std::filesystem::remove(path);
    ASSERT_FALSE(read.succeeded());
    EXPECT_EQ(read.shownFailureText(), wrongSize);
}

TEST(ImageFile, APipeSwappedInForTheFileNeverMakesTheReadWait) {
    // One thread swaps a valid image and a pipe under the same name as fast as it can, while the
    // reads go on: whichever a read opens, it must answer at once, with the image or with the
    // size text, never wait for a writer. A read that waits is set free by a watchdog that opens
    // the pipe for writing, and counted.
    const std::filesystem::path folder = tempPath("pipe-race");
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const std::string image = (folder / "kick.rom").string();
    const std::string pipe = (folder / "pipe").string();
    const std::vector<std::uint8_t> bytes(0x40000, 0x4E);
    {
        // The stream is a temporary that closes at the end of the statement, so the whole image is
        // on disk before any name is swapped.
        std::ofstream(image, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    // This trial call also does the first swap, so kick.rom names the pipe when the threads start.
    // An exchange leaves no moment without a file under either name, which is why a failed read
    // below may give only the size text.
    if (::renameat2(AT_FDCWD, image.c_str(), AT_FDCWD, pipe.c_str(), RENAME_EXCHANGE) != 0) {
        GTEST_SKIP() << "no atomic exchange of names here";
    }

    using Clock = std::chrono::steady_clock;
    std::atomic<bool> stop{false};
    // Holds the steady clock's tick count at the start of the running read. The reading loop sets
    // it just before the call and clears it just after.
    std::atomic<Clock::rep> readingSince{0};  // 0: no read running
    std::atomic<int> waited{0};
    std::thread swapper([&] {
        while (!stop)
            ::renameat2(AT_FDCWD, image.c_str(), AT_FDCWD, pipe.c_str(), RENAME_EXCHANGE);
    });
    std::thread watchdog([&] {
        while (!stop) {
            // One load serves both the test for 0 and the subtraction. With two loads, a read
            // ending in between could put 0 into the subtraction and look like a very long wait.
            const Clock::rep since = readingSince;
            // The right side is 500,000,000, a count of nanoseconds, so the comparison relies on a
            // steady clock that ticks in nanoseconds.
            if (since != 0 &&
                Clock::now().time_since_epoch().count() - since >
                    std::chrono::nanoseconds(std::chrono::milliseconds(500)).count()) {
                ++waited;
                // The swapping goes on meanwhile, so the pipe may be under either name and both
                // are tried. O_NONBLOCK keeps the watchdog from waiting itself when the pipe has
                // no reader. If both tries miss the pipe, readingSince is unchanged and the next
                // round tries again, so waited can count one read more than once.
                for (const std::string& name : {image, pipe}) {
                    const int writer = ::open(name.c_str(), O_WRONLY | O_NONBLOCK);
                    if (writer >= 0) ::close(writer);
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });

    int images = 0;
    int pipes = 0;
    const Clock::time_point end = Clock::now() + std::chrono::seconds(1);
    // The loop runs for a second, or stops at the first read that had to be set free.
    while (Clock::now() < end && waited == 0) {
        readingSince = Clock::now().time_since_epoch().count();
        const Outcome<ImageBytes> read = readImageFile(image);
        readingSince = 0;
        if (read.succeeded()) {
            ++images;
        } else {
            ++pipes;
            EXPECT_EQ(read.shownFailureText(), wrongSize);
        }
    }
    // Both threads use locals of this test by reference, so they are stopped and joined before the
    // folder and those locals go away.
    stop = true;
    swapper.join();
    watchdog.join();
    std::filesystem::remove_all(folder);
    EXPECT_EQ(waited, 0) << "a read waited for a writer after " << images << " images and " << pipes
                         << " pipes";
    // Without this, a run in which no read took place would pass.
    EXPECT_GT(images + pipes, 0);
}

TEST(ImageFile, RefusesAFileWithoutReadPermission) {
    if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
    const std::string path = writeTempFile("locked.rom", std::vector<std::uint8_t>(0x40000));
    std::filesystem::permissions(path, std::filesystem::perms::none);
    Outcome<ImageBytes> read = readImageFile(path);
    // The permissions come back before the assertions, so a failed one does not leave a file that
    // a later run cannot write.
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    ASSERT_FALSE(read.succeeded());
    EXPECT_EQ(read.shownFailureText(), cannotOpen);
}

TEST(ImageBytes, FillsWithZeroUnlessSizedForOverwrite) {
    // Only the read leaves new bytes unfilled; a block made or grown any other way holds zeros,
    // as a vector's does, even where freed memory held other bytes.
    for (int round = 0; round < 4; ++round) {
        { ImageBytes dirty(1024, 0xAA); }
        // The block freed just above has the same size, so the allocator is likely to hand its
        // 0xAA bytes back. On fresh memory, which is often zero anyway, a missing fill could go
        // unnoticed.
        ImageBytes made(1024);
        EXPECT_TRUE(std::all_of(made.begin(), made.end(), [](std::uint8_t b) { return b == 0; }));
        // Growing from 16 to 1024 has to zero indexes 16 to 1023 and keep the first 16 bytes.
        // Index 15, checked last, is the final old byte before the border.
        ImageBytes grown(16, 0x55);
        { ImageBytes dirty(1024, 0xAA); }
        grown.resize(1024);
        EXPECT_TRUE(
            std::all_of(grown.begin() + 16, grown.end(), [](std::uint8_t b) { return b == 0; }));
        EXPECT_EQ(grown[15], 0x55);
    }
    const std::vector<std::uint8_t> plain{1, 2, 3};
    // This form compiles only while the conversion from a vector is implicit.
    const ImageBytes copied = plain;
    EXPECT_EQ(copied, plain);
    EXPECT_NE(ImageBytes(std::vector<std::uint8_t>{1, 2}), plain);
}

TEST(ImageFile, AShortReadFailsWithTheReadText) {
    std::istringstream stream(std::string(1000, 'x'));
    // The stream holds 1000 bytes where 262144 are asked for, so it ends in the middle of the
    // read.
    Outcome<ImageBytes> read = readImageStream(stream, 0x40000);
    ASSERT_FALSE(read.succeeded());
    EXPECT_EQ(read.shownFailureText(), cannotRead);
}

#if !defined(__SANITIZE_ADDRESS__)
// Runs in the death test's child: leaves the process too little address space for a 1 MB block.
void readWithLittleMemory(const std::string& path) {
    // The first field of statm is the size of the whole address space, counted in pages.
    long pages = 0;
    std::ifstream("/proc/self/statm") >> pages;
    // The room left is 0x40000 bytes, 256 kB on top of what is already mapped. Small allocations
    // can still succeed, while the 1 MB block for the image cannot.
    const rlim_t limit = static_cast<rlim_t>(pages) * ::sysconf(_SC_PAGESIZE) + 0x40000;
    // Lowering the hard limit along with the soft one cannot be undone without privilege, which is
    // one reason this runs in a child process.
    const rlimit cap{limit, limit};
    ::setrlimit(RLIMIT_AS, &cap);
    Outcome<ImageBytes> read = readImageFile(path);
    // The parent matches its pattern against what the child prints to stderr. The exit code is 0
    // either way, so only this text tells a read from a failure.
    std::fputs(read.succeeded() ? "read" : read.shownFailureText().c_str(), stderr);
    std::_Exit(0);
}

TEST(ImageFileDeathTest, AFailedAllocationFailsWithTheMemoryText) {
#ifdef VINDLE_TESTS_EMULATED
    GTEST_SKIP() << "the address-space limit would be the emulator's, not the reader's";
#endif
    const std::string path = writeTempFile("memory.rom", std::vector<std::uint8_t>(0x100000));
    // The text is a regular expression, hence the escaped parentheses.
    EXPECT_EXIT(readWithLittleMemory(path), ::testing::ExitedWithCode(0),
                "Can't allocate memory.\nFree some memory \\(close programs\\).");
}
#endif

}  // namespace
}  // namespace vindle
