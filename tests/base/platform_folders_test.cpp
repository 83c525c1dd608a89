// SPDX-License-Identifier: MIT
// The platform layer's folder reading and program arguments as the walk and the programs rely on
// them, on every system the programs are built for: the layer and the standard library only.
#include "base/platform/folders.h"

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "base/platform/console.h"
#include "tests/support/image_builder.h"

namespace vindle::platform {
namespace {

namespace fs = std::filesystem;

class PlatformFolders : public ::testing::Test {
protected:
    void SetUp() override {
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        folder_ = testing::tempPath(std::string("platform-") + info->name());
        fs::remove_all(folder_);
        fs::create_directories(folder_ / "inner");
        std::ofstream(folder_ / "kick.rom", std::ios::binary) << std::string(300, 'k');
        std::ofstream(folder_ / "notes.txt", std::ios::binary) << "12345";
        std::ofstream(folder_ / "inner" / "deep.rom", std::ios::binary) << "1";
    }
    void TearDown() override {
        std::error_code error;
        fs::remove_all(folder_, error);
    }

    // Every entry the reading gives, with its kind and, for a file, its size, as the walk learns
    // them: from the folder where it says, else by asking.
    std::map<std::string, std::pair<FileKind, std::uint64_t>> entriesOf(FolderReader& reading) {
        std::map<std::string, std::pair<FileKind, std::uint64_t>> entries;
        FileKind kind = FileKind::Missing;
        while (const char* name = reading.next(kind)) {
            FileStatus status;
            EXPECT_TRUE(reading.entryStatus(name, Links::NotFollowed, status)) << name;
            if (kind != FileKind::Missing) {
                EXPECT_EQ(kind, status.kind) << name;
            }
            entries[name] = {status.kind, status.size};
        }
        EXPECT_EQ(errno, 0);
        return entries;
    }

    fs::path folder_;
};

TEST_F(PlatformFolders, AFolderGivesEachEntryOnceWithItsKindAndNeitherDotNorDotDot) {
    FolderReader reading;
    ASSERT_TRUE(reading.open(folder_.string(), noFile, nullptr, true));
    ASSERT_TRUE(reading.start());
    const std::map<std::string, std::pair<FileKind, std::uint64_t>> expected = {
        {"inner", {FileKind::Folder, 0}},
        {"kick.rom", {FileKind::Regular, 300}},
        {"notes.txt", {FileKind::Regular, 5}},
    };
    EXPECT_EQ(entriesOf(reading), expected);
}

TEST_F(PlatformFolders, AHeldFolderOpensItsFilesAndSubfoldersByTheirNames) {
    FolderReader reading;
    ASSERT_TRUE(reading.open(folder_.string(), noFile, nullptr, true));
    const NativeFile held = reading.hold();
    ASSERT_TRUE(reading.start());
    entriesOf(reading);
    // Where the system holds no folders, the files are opened by their paths instead.
    if (held == noFile) GTEST_SKIP() << "this system's walk holds no folders";
    const NativeFile file = openToReadIn(held, "kick.rom", Links::Followed);
    ASSERT_NE(file, noFile);
    FileStatus status;
    ASSERT_TRUE(fileStatus(file, status));
    EXPECT_EQ(status.size, 300u);
    closeFile(file);

    FolderReader inner;
    const std::string innerPath = (folder_ / "inner").string();
    ASSERT_TRUE(inner.open(innerPath, held, "inner", false));
    ASSERT_TRUE(inner.start());
    const std::map<std::string, std::pair<FileKind, std::uint64_t>> expected = {
        {"deep.rom", {FileKind::Regular, 1}},
    };
    EXPECT_EQ(entriesOf(inner), expected);
    closeFile(held);
}

TEST_F(PlatformFolders, WhatIsNoFolderCannotBeOpenedAsOne) {
    for (const char* name : {"nothing", "kick.rom"}) {
        SCOPED_TRACE(name);
        FolderReader reading;
        errno = 0;
        EXPECT_FALSE(reading.open((folder_ / name).string(), noFile, nullptr, true) &&
                     reading.start());
        EXPECT_NE(errno, 0);
    }
}

TEST(PlatformArguments, TheProgramsArgumentsArriveWhole) {
    char program[] = "vindle-check";
    char option[] = "-r";
    char* argv[] = {program, option, nullptr};
    const ProgramArguments arguments(2, argv);
    // On Windows they are read again from the process's own command line, which is the test's.
    ASSERT_GE(arguments.count(), 1);
    EXPECT_EQ(arguments.values()[arguments.count()], nullptr);
    for (int k = 0; k < arguments.count(); ++k)
        EXPECT_NE(arguments.values()[k], nullptr);
}

}  // namespace
}  // namespace vindle::platform
