// SPDX-License-Identifier: MIT
#include "base/image_file.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "tests/support/image_builder.h"

namespace vindle {
namespace {

using testing::tempPath;
using testing::writeTempFile;

const std::string wrongSize = "\nWrong size of file.\nOnly 256/512kB/1MB Kickstarts are supported.";
const std::string cannotOpen = "\nCan't open this file for read.\nMaybe its used by other program.";
const std::string cannotRead =
    "\nCan't read data from this file.\nMaybe disk has read/write errors.";

TEST(ImageFile, AcceptsExactlyTheThreeKickstartSizes) {
    struct Case {
        std::size_t size;
        bool accepted;
    };
    const Case cases[] = {{0x40000, true}, {0x80000, true}, {0x100000, true}, {0, false},
                          {262143, false}, {262145, false}, {0x20000, false}, {0x200000, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        std::vector<std::uint8_t> bytes(c.size, 0x5A);
        if (c.size > 0) bytes.front() = 0x11, bytes.back() = 0x99;
        const std::string path = writeTempFile("size.rom", bytes);
        Outcome<ImageBytes> read = readImageFile(path);
        ASSERT_EQ(read.succeeded(), c.accepted);
        if (c.accepted) {
            EXPECT_EQ(read.value(), bytes);
        } else {
            EXPECT_EQ(read.failureText(), wrongSize);
        }
    }
}

TEST(ImageFile, RefusesAFileWhoseSizeDoesNotFitIn32Bits) {
    // High half 1, low half 0x40000: the low half alone would pass.
    const std::string path = tempPath("huge.rom");
    { std::ofstream create(path, std::ios::binary); }
    std::error_code error;
    std::filesystem::resize_file(path, 4'295'229'440ull, error);
    if (error) GTEST_SKIP() << "no sparse files here: " << error.message();
    Outcome<ImageBytes> read = readImageFile(path);
    std::filesystem::remove(path);
    ASSERT_FALSE(read.succeeded());
    EXPECT_EQ(read.failureText(), wrongSize);
}

TEST(ImageFile, RefusesWhatCannotBeOpenedAsAFile) {
    const std::filesystem::path folder = tempPath("a-folder.rom");
    std::filesystem::create_directories(folder);
    for (const std::string& path : {tempPath("does-not-exist.rom"), folder.string()}) {
        SCOPED_TRACE(path);
        Outcome<ImageBytes> read = readImageFile(path);
        ASSERT_FALSE(read.succeeded());
        EXPECT_EQ(read.failureText(), cannotOpen);
    }
}

TEST(ImageFile, RefusesAPipeWithoutWaitingForAWriter) {
    const std::string path = tempPath("pipe.rom");
    std::filesystem::remove(path);
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    Outcome<ImageBytes> read = readImageFile(path);
    ASSERT_FALSE(read.succeeded());
    EXPECT_EQ(read.failureText(), wrongSize);
}

TEST(ImageFile, RefusesAFileWithoutReadPermission) {
    if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
    const std::string path = writeTempFile("locked.rom", std::vector<std::uint8_t>(0x40000));
    std::filesystem::permissions(path, std::filesystem::perms::none);
    Outcome<ImageBytes> read = readImageFile(path);
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    ASSERT_FALSE(read.succeeded());
    EXPECT_EQ(read.failureText(), cannotOpen);
}

TEST(ImageFile, AShortReadFailsWithTheReadText) {
    std::istringstream stream(std::string(1000, 'x'));
    Outcome<ImageBytes> read = readImageStream(stream, 0x40000);
    ASSERT_FALSE(read.succeeded());
    EXPECT_EQ(read.failureText(), cannotRead);
}

#if !defined(__SANITIZE_ADDRESS__)
// Runs in the death test's child: leaves the process too little address space for a 1 MB block.
void readWithLittleMemory(const std::string& path) {
    long pages = 0;
    std::ifstream("/proc/self/statm") >> pages;
    const rlim_t limit = static_cast<rlim_t>(pages) * ::sysconf(_SC_PAGESIZE) + 0x40000;
    const rlimit cap{limit, limit};
    ::setrlimit(RLIMIT_AS, &cap);
    Outcome<ImageBytes> read = readImageFile(path);
    std::fputs(read.succeeded() ? "read" : read.failureText().c_str(), stderr);
    std::_Exit(0);
}

TEST(ImageFileDeathTest, AFailedAllocationFailsWithTheMemoryText) {
    const std::string path = writeTempFile("memory.rom", std::vector<std::uint8_t>(0x100000));
    EXPECT_EXIT(readWithLittleMemory(path), ::testing::ExitedWithCode(0),
                "Can't allocate memory.\nFree some memory \\(close programs\\).");
}
#endif

}  // namespace
}  // namespace vindle
