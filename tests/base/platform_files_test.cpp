// SPDX-License-Identifier: MIT
// The platform layer's file calls as the writer and the readers rely on them, on every system the
// programs are built for: these tests use the layer and the standard library only.
#include "base/platform/files.h"

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "base/platform/file_identity.h"
#include "base/platform/processors.h"
#include "tests/support/file_bytes.h"
#include "tests/support/image_builder.h"

namespace vindle::platform {
namespace {

namespace fs = std::filesystem;

using testing::readFile;
using testing::writeFile;

// Returns the bare names in one folder, without going into its subfolders. A set is used because
// directory iteration has no fixed order, so a test can compare the result with the names it
// expects.
std::set<std::string> namesIn(const fs::path& folder) {
    std::set<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// Gives each test a folder of its own, named after the test, so the fixed file names used below
// cannot meet those of another test.
class PlatformFiles : public ::testing::Test {
protected:
    void SetUp() override {
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        folder_ = testing::tempPath(std::string("platform-") + info->name());
        // A run that was killed never reaches TearDown. Leftovers must go first, or creating
        // "new.bin" would fail with EEXIST on the next run.
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    void TearDown() override {
        // With an error code passed in, remove_all reports a failure instead of throwing, and a
        // folder that cannot be removed does not fail the test.
        std::error_code error;
        fs::remove_all(folder_, error);
    }
    std::string at(const std::string& name) const { return (folder_ / name).string(); }

    fs::path folder_;
};

TEST_F(PlatformFiles, ANewFileIsMadeOnlyWhereNothingIsAndHoldsWhatIsWritten) {
    const NativeFile file = createNewFile(at("new.bin"));
    ASSERT_NE(file, noFile);
    const std::string bytes = "Kickstart";
    // All nine bytes are expected from one call; a short write would return a smaller count and
    // fail here.
    EXPECT_EQ(writeSome(file, bytes.data(), bytes.size()), static_cast<std::ptrdiff_t>(bytes.size()));
    EXPECT_TRUE(syncFile(file));
    EXPECT_TRUE(closeFile(file));
    EXPECT_EQ(readFile(folder_ / "new.bin"), bytes);

    // errno keeps its old value when a call succeeds or does not set it, so it is zeroed before
    // the call whose error is checked.
    errno = 0;
    EXPECT_EQ(createNewFile(at("new.bin")), noFile);
    EXPECT_EQ(errno, EEXIST);
    // The refused creation must leave the existing file as it was, neither emptied nor replaced.
    EXPECT_EQ(readFile(folder_ / "new.bin"), bytes);
    errno = 0;
    EXPECT_EQ(createNewFile(at("no-such-folder/new.bin")), noFile);
    EXPECT_EQ(errno, ENOENT);
}

TEST_F(PlatformFiles, AFileIsReadToItsEndAndAtAPlaceWithoutMovingTheReading) {
    writeFile(folder_ / "image.bin", "0123456789");
    const NativeFile file = openToRead(at("image.bin"));
    ASSERT_NE(file, noFile);
    FileStatus status;
    ASSERT_TRUE(fileStatus(file, status));
    EXPECT_EQ(status.kind, FileKind::Regular);
    EXPECT_EQ(status.size, 10u);

    char some[4] = {};
    // Three bytes from offset 6 of "0123456789" are "678". The buffer has room for a fourth, which
    // is not asked for.
    EXPECT_EQ(readAt(file, some, 3, 6), 3);
    EXPECT_EQ(std::string(some, 3), "678");
    // Offset 10 is the end of the ten-byte file: that is a read of 0 bytes, not an error.
    EXPECT_EQ(readAt(file, some, 4, 10), 0);
    std::string whole(16, '\0');
    std::size_t done = 0;
    // Reads may come in pieces, so the loop gathers them until 0 (the end) or a negative result (a
    // failure). The buffer's 16 bytes exceed the file's 10, so the room left does not reach 0
    // first. Getting the text from its first digit shows that the readAt calls above did not move
    // the position; otherwise the loop would start at or near the end.
    for (std::ptrdiff_t got; (got = readSome(file, whole.data() + done, whole.size() - done)) > 0;)
        done += static_cast<std::size_t>(got);
    EXPECT_EQ(whole.substr(0, done), "0123456789");
    EXPECT_TRUE(closeFile(file));
}

TEST_F(PlatformFiles, WhatIsAtAPathIsToldApartWithoutOpeningIt) {
    writeFile(folder_ / "file.bin", "1234");
    fs::create_directories(folder_ / "folder");
    const struct {
        const char* name;
        bool there;
        FileKind kind;
    } cases[] = {
        {"file.bin", true, FileKind::Regular},
        {"folder", true, FileKind::Folder},
        {"nothing.bin", false, FileKind::Missing},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // None of the names is a link, so following links or not must give the same answer.
        for (const Links links : {Links::Followed, Links::NotFollowed}) {
            // A fresh status for each call keeps the kind found by the previous one from passing
            // for this one's.
            FileStatus status;
            errno = 0;
            EXPECT_EQ(pathStatus(at(c.name), links, status), c.there);
            // For a missing path the return value and errno carry the answer; the kind in that row
            // is not compared.
            if (c.there) {
                EXPECT_EQ(status.kind, c.kind);
            } else {
                EXPECT_EQ(errno, ENOENT);
            }
        }
    }
    FileStatus status;
    ASSERT_TRUE(pathStatus(at("file.bin"), Links::Followed, status));
    EXPECT_EQ(status.size, 4u);
}

TEST_F(PlatformFiles, AFolderOpensForReadingAndSaysItIsAFolder) {
    // Opening succeeds on a folder too, so a caller that wants a file has to check the kind with
    // fileStatus after opening.
    const NativeFile folder = openToRead(folder_.string());
    ASSERT_NE(folder, noFile);
    FileStatus status;
    ASSERT_TRUE(fileStatus(folder, status));
    EXPECT_EQ(status.kind, FileKind::Folder);
    EXPECT_TRUE(closeFile(folder));
    errno = 0;
    EXPECT_EQ(openToRead(at("nothing.bin")), noFile);
    EXPECT_EQ(errno, ENOENT);
}

// Each way of moving a finished file over its target, with and without a file there; a file that
// merely sits beside them is never taken.
TEST_F(PlatformFiles, AFinishedFileIsMovedOverItsTargetAsAsked) {
    const struct {
        const char* name;
        CommitMode mode;
        bool targetThere;
        bool moves;
        int error;               // of a move that fails
        const char* bystander;   // a file of someone else's beside the temporary one
    } cases[] = {
        {"replace over a file", CommitMode::Replace, true, true, 0, nullptr},
        {"replace where none is", CommitMode::Replace, false, true, 0, nullptr},
        {"no replace where none is", CommitMode::NoReplace, false, true, 0, nullptr},
        {"no replace over a file", CommitMode::NoReplace, true, false, EEXIST, nullptr},
        {"exchange with a file", CommitMode::Exchange, true, true, 0, nullptr},
        {"exchange beside a file named like the temporary one", CommitMode::Exchange, true, true, 0,
         ".target.bin.abcdef.tmp.old"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share their file names, so what one leaves behind would change the next, for
        // example by putting a target where none should be.
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        writeFile(folder_ / ".target.bin.abcdef.tmp", "new bytes");
        if (c.targetThere) writeFile(folder_ / "target.bin", "old bytes");
        if (c.bystander) writeFile(folder_ / c.bystander, "someone's bytes");
        const std::string from = at(".target.bin.abcdef.tmp");
        const std::string to = at("target.bin");
        errno = 0;
        // The tests here tell three results apart: -1 for a failure with errno set, 0 for a move
        // done as asked, and 1 when an exchange was asked for but the file system replaced the
        // target instead.
        const int moved = moveFile(from.c_str(), to.c_str(), c.mode);
        // The temporary name is expected to be gone after a move; it is added below for a true
        // exchange, where it holds the old file.
        std::set<std::string> left = {"target.bin"};
        if (c.bystander) {
            EXPECT_EQ(readFile(folder_ / c.bystander), "someone's bytes");
            left.insert(c.bystander);
        }
        if (!c.moves) {
            EXPECT_EQ(moved, -1);
            EXPECT_EQ(errno, c.error);
            // A refused move changes neither side: the target keeps its bytes and the finished
            // file stays under its temporary name.
            EXPECT_EQ(readFile(to), "old bytes");
            EXPECT_EQ(readFile(from), "new bytes");
            continue;
        }
        ASSERT_GE(moved, 0);
        EXPECT_EQ(readFile(to), "new bytes");
        if (c.mode == CommitMode::Exchange && moved == 0) {
            // The old file was kept under the temporary name.
            EXPECT_EQ(readFile(from), "old bytes");
            left.insert(".target.bin.abcdef.tmp");
        }
        // Nothing else is left behind.
        EXPECT_EQ(namesIn(folder_), left);
    }
}

// A commit of several files puts a replaced target back by exchanging again.
TEST_F(PlatformFiles, ASecondExchangePutsTheOldFileBack) {
    writeFile(folder_ / ".target.bin.abcdef.tmp", "new bytes");
    writeFile(folder_ / "target.bin", "old bytes");
    const std::string from = at(".target.bin.abcdef.tmp");
    const std::string to = at("target.bin");
    const int first = moveFile(from.c_str(), to.c_str(), CommitMode::Exchange);
    ASSERT_GE(first, 0);
    // After a result of 1 the old bytes are no longer under the temporary name, so there is
    // nothing to exchange back.
    if (first == 1) GTEST_SKIP() << "this file system replaces instead of exchanging";
    ASSERT_EQ(moveFile(from.c_str(), to.c_str(), CommitMode::Exchange), 0);
    // Two exchanges cancel out: both names hold again what they held at the start.
    EXPECT_EQ(readFile(to), "old bytes");
    EXPECT_EQ(readFile(from), "new bytes");
    EXPECT_EQ(namesIn(folder_), (std::set<std::string>{".target.bin.abcdef.tmp", "target.bin"}));
}

TEST_F(PlatformFiles, ARemovedFileIsGoneAndRemovingNothingFails) {
    writeFile(folder_ / "file.bin", "1");
    writeFile(folder_ / "other.bin", "2");
    EXPECT_TRUE(removeFile(at("file.bin")));
    EXPECT_FALSE(fs::exists(folder_ / "file.bin"));
    errno = 0;
    EXPECT_FALSE(removeFile(at("file.bin")));
    EXPECT_EQ(errno, ENOENT);
    const std::string other = at("other.bin");
    removeFileAtOnce(other.c_str());
    // The call's effect is checked by looking for the file, as no result is taken from it.
    EXPECT_FALSE(fs::exists(folder_ / "other.bin"));
}

TEST(PlatformPaths, APathIsItsFolderAndItsName) {
    // A name alone lies in ".", the root keeps its slash, and a path ending in a slash has an
    // empty name.
    const struct {
        const char* path;
        const char* folder;
        const char* name;
    } cases[] = {
        {"kick.rom", ".", "kick.rom"},
        {"roms/kick.rom", "roms", "kick.rom"},
        {"/kick.rom", "/", "kick.rom"},
        {"a/b/kick.rom", "a/b", "kick.rom"},
        {"roms/", "roms", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(folderOf(c.path), c.folder);
        EXPECT_EQ(nameOf(c.path), c.name);
    }
}

// A name longer than any file system takes names nothing, and the programs say why: the same
// errno on both systems, though Windows itself calls it not found.
TEST_F(PlatformFiles, ANameLongerThanAFileSystemTakesIsTooLong) {
    // The name has 300 + 4 = 304 characters, above the 255 that common file systems allow. Its
    // folder exists, so the name alone is at fault.
    const std::string path = at(std::string(300, 'k') + ".rom");
    FileStatus status;
    errno = 0;
    EXPECT_FALSE(pathStatus(path, Links::Followed, status));
    EXPECT_EQ(errno, ENAMETOOLONG);
    errno = 0;
    EXPECT_EQ(openToRead(path), noFile);
    EXPECT_EQ(errno, ENAMETOOLONG);
}

// What the programs show and join keeps the folder as the user wrote it: no "." is added to a
// name alone, and the file beside an image lies in that image's folder.
TEST(PlatformPaths, AFileBesideAnotherKeepsItsFolderAsWritten) {
    // Unlike folderOf, a name alone gives an empty folder here, and the joined path then gets no
    // slash in front. A doubled slash before the name is dropped, and "/" gets no second one.
    const struct {
        const char* path;
        const char* folder;
        const char* beside;
    } cases[] = {
        {"kick.rom", "", "rom.key"},
        {"roms/kick.rom", "roms", "roms/rom.key"},
        {"roms//kick.rom", "roms", "roms/rom.key"},
        {"/kick.rom", "/", "/rom.key"},
        {"./kick.rom", ".", "./rom.key"},
        {"../Ärger/κικστάρτ.rom", "../Ärger", "../Ärger/rom.key"},
        {"a/b/", "a/b", "a/b/rom.key"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(folderAsWritten(c.path), c.folder);
        EXPECT_EQ(pathBeside(c.path, "rom.key"), c.beside);
    }
}

TEST_F(PlatformFiles, TwoNamesOfOneFileAreOneFileAndTwoFilesAreTwo) {
    // Both files hold the same byte, so an identity drawn from size or content would wrongly make
    // them equal.
    writeFile(folder_ / "one.bin", "1");
    writeFile(folder_ / "two.bin", "1");
    const std::optional<FileIdentity> one = fileIdentity(at("one.bin"));
    ASSERT_TRUE(one.has_value());
    // The extra "." makes a different spelling of the same path, which must not change the
    // identity.
    EXPECT_EQ(fileIdentity((folder_ / "." / "one.bin").string()), one);
    EXPECT_NE(fileIdentity(at("two.bin")), one);
    EXPECT_EQ(fileIdentity(at("nothing.bin")), std::nullopt);
    EXPECT_EQ(fileIdentity(std::string()), std::nullopt);

    const NativeFile open = openToRead(at("one.bin"));
    ASSERT_NE(open, noFile);
    // An open file and its path must give equal identities, so one can be compared with the other.
    EXPECT_EQ(fileIdentity(open), one);
    closeFile(open);
}

TEST_F(PlatformFiles, AFileIsNoTerminal) {
    writeFile(folder_ / "file.bin", "1");
    const NativeFile file = openToRead(at("file.bin"));
    ASSERT_NE(file, noFile);
    EXPECT_FALSE(isTerminal(file));
    closeFile(file);
}

TEST(PlatformProcessors, ThisProcessMayRunOnAtLeastOneProcessor) {
    // The true number depends on the machine and on the limits set for the process, so the test
    // can demand no more than that it is not zero.
    EXPECT_GE(processorsForThisProcess(), 1u);
}

}  // namespace
}  // namespace vindle::platform
