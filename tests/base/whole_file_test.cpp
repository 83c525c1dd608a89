// SPDX-License-Identifier: MIT
#include "base/whole_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>

#include <gtest/gtest.h>

#include "tests/support/image_builder.h"

namespace vindle {
namespace {

namespace fs = std::filesystem;
using testing::tempPath;
using testing::writeTempFile;

// Runs readWholeFile over a table of paths and limits and compares what comes back: the bytes of a
// file the limits take, or else a reason, the size seen and, for a failed open, the system's
// error. The files, the folder and the pipe are made first, since the rows hold their paths. The
// size test defined here is handed over through FileLimits::sizeFits.
bool onlyEven(std::uint64_t size) {
    return size % 2 == 0;
}

// Every file the command-line programs read (keys, halves, files of any form) goes through this
// one reader: what it takes and why it refuses the rest.
TEST(WholeFile, ReadsWhatTheLimitsTakeAndSaysWhyItRefusesTheRest) {
    // A thousand bytes sit right on the limit: a maxSize of 1000 takes them and 999 refuses them.
    // The number is even, so onlyEven takes it too.
    const std::vector<std::uint8_t> bytes(1000, 0x4E);
    const std::string file = writeTempFile("whole-1000.bin", bytes);
    const std::string empty = writeTempFile("whole-empty.bin", {});
    const std::string folder = tempPath("whole-folder");
    fs::create_directories(folder);
    const std::string pipe = tempPath("whole-pipe");
    // mkfifo fails with EEXIST if an earlier run left its pipe behind.
    fs::remove(pipe);
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const std::string missing = tempPath("whole-missing.bin");
    fs::remove(missing);

    struct Case {
        const char* what;
        std::string path;
        FileLimits limits;
        std::optional<FileReadFailure> failure;  // nothing: read whole
        std::uint64_t size;
    };
    const Case cases[] = {
        {"within the limit", file, {.maxSize = 1000}, std::nullopt, 1000},
        {"an empty file", empty, {.maxSize = 1000}, std::nullopt, 0},
        {"over the limit", file, {.maxSize = 999}, FileReadFailure::WrongSize, 1000},
        {"a size the size test takes", file, {.maxSize = 4000, .sizeFits = onlyEven},
         std::nullopt, 1000},
        {"refused by the size test", empty, {.maxSize = 4000, .sizeFits = [](std::uint64_t s) {
             return s > 0;
         }},
         FileReadFailure::WrongSize, 0},
        {"a folder", folder, {.maxSize = 1000}, FileReadFailure::Folder, 0},
        // Opened without waiting for a writer, and refused at once.
        {"a named pipe", pipe, {.maxSize = 1000}, FileReadFailure::NotAFile, 0},
        {"no such file", missing, {.maxSize = 1000}, FileReadFailure::CannotOpen, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const WholeFile read = readWholeFile(c.path, c.limits);
        if (!c.failure) {
            ASSERT_TRUE(read.succeeded());
            EXPECT_EQ(read.bytes->size(), c.size);
            // True for the rows that read the 1000-byte file; the empty file has only its size to
            // compare.
            if (c.size == bytes.size()) {
                EXPECT_TRUE(*read.bytes == bytes);
            }
            continue;
        }
        EXPECT_FALSE(read.succeeded());
        EXPECT_EQ(read.failure, *c.failure);
        // A refusal for size still tells the size found: 1000 against the limit of 999. The other
        // refusals expect 0.
        EXPECT_EQ(read.size, c.size);
        if (c.failure == FileReadFailure::CannotOpen) {
            EXPECT_EQ(read.systemError, ENOENT);
        }
    }
    fs::remove(pipe);
}

}  // namespace
}  // namespace vindle
