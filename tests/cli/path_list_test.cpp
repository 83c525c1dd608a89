// SPDX-License-Identifier: MIT
#include "cli/path_list.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/whole_file.h"
#include "tests/support/image_builder.h"
#include "tests/support/program_run.h"

namespace vindle::cli {
namespace {

namespace fs = std::filesystem;

std::size_t openDescriptors() {
    std::size_t count = 0;
    for ([[maybe_unused]] const fs::directory_entry& entry :
         fs::directory_iterator("/proc/self/fd")) {
        ++count;
    }
    return count;
}

// The walk holds a few hundred folders open for the files found in them; a tree of more folders
// than that is still walked whole, every file opens by what its item says (by its name in a held
// folder, or by its path past the limit) and gives its own bytes, and no folder stays open once
// the list is gone.
TEST(PathList, AWalkOfMoreFoldersThanItHoldsOpenFindsAndOpensEveryFile) {
    const fs::path root = testing::tempPath("walk-many-folders");
    fs::remove_all(root);
    std::vector<std::string> expected;
    for (int a = 0; a < 20; ++a) {
        for (int b = 0; b < 16; ++b) {
            const fs::path folder = root / ("a" + std::to_string(a)) / ("b" + std::to_string(b));
            fs::create_directories(folder);
            // Taken by its name, whatever its size; its bytes say where it lies.
            std::ofstream(folder / "k.zip") << folder.string();
            std::ofstream(folder / "notes.txt") << "passed over";
            expected.push_back((folder / "k.zip").string());
        }
    }
    std::sort(expected.begin(), expected.end());
    const std::size_t before = openDescriptors();
    {
        const PathList list = collectPaths({root.string()}, true);
        ASSERT_EQ(list.items.size(), expected.size());
        EXPECT_EQ(list.passedOver, expected.size());
        std::size_t held = 0;
        for (std::size_t k = 0; k < expected.size(); ++k) {
            const PathItem& item = list.items[k];
            EXPECT_EQ(item.path, expected[k]);
            EXPECT_FALSE(item.error);
            if (item.folder) ++held;
            const WholeFile read = readWholeFile(item.file(), {.maxSize = 4096});
            ASSERT_TRUE(read.succeeded()) << item.path;
            const std::string folder = fs::path(item.path).parent_path().string();
            EXPECT_EQ(std::string(read.bytes->begin(), read.bytes->end()), folder);
        }
        EXPECT_GT(held, 0u);
        EXPECT_LT(held, expected.size());
    }
    EXPECT_EQ(openDescriptors(), before);
    fs::remove_all(root);
}

// A walk that leaves the sizes to the check lists every regular file of a folder it holds open;
// what the check then decides of each is what the walk that looks at sizes decides: the same files
// taken in the same order, the same count passed over, and a file gone meanwhile left out.
TEST(PathList, SizesLeftToTheCheckTakeWhatTheWalkTakes) {
    const fs::path root = testing::tempPath("walk-sizes-left");
    fs::remove_all(root);
    fs::create_directories(root / "sub");
    const auto put = [&](const fs::path& name, std::size_t size) {
        std::ofstream(root / name, std::ios::binary) << std::string(size, 'k');
    };
    put("a.rom", 0x40000);
    put("b.txt", 12);
    put("c.zip", 12);  // an archive by its name, whatever its size
    put("sub/d.bin", 0x20000);
    put("sub/e.rom", 0x40001);
    put("sub/gone.rom", 0x80000);
    fs::create_symlink("a.rom", root / "sub/link.rom");

    const PathList looked = collectPaths({root.string()}, true, FolderSizes::ByTheWalk);
    const PathList left = collectPaths({root.string()}, true, FolderSizes::LeftToTheCheck);
    fs::remove(root / "sub/gone.rom");
    std::vector<std::string> taken;
    std::size_t passedOver = left.passedOver;
    for (const PathItem& item : left.items) {
        EXPECT_FALSE(item.error) << item.path;
        switch (takenBySize(item)) {
            case SizeVerdict::Taken:
                taken.push_back(item.path);
                break;
            case SizeVerdict::PassedOver:
                EXPECT_TRUE(item.sizeLeft) << item.path;
                ++passedOver;
                break;
            case SizeVerdict::Gone:
                EXPECT_EQ(item.path, (root / "sub/gone.rom").string());
                break;
        }
    }
    std::vector<std::string> expected;
    for (const PathItem& item : looked.items) {
        EXPECT_FALSE(item.sizeLeft) << item.path;
        EXPECT_EQ(takenBySize(item), SizeVerdict::Taken) << item.path;
        if (item.path != (root / "sub/gone.rom").string()) expected.push_back(item.path);
    }
    EXPECT_EQ(taken, expected);
    EXPECT_EQ(passedOver, looked.passedOver);
    EXPECT_EQ(passedOver, 2u);
    fs::remove_all(root);
}

// What takes a file's place between the walk and the check.
enum class Meanwhile { Nothing, Removed, Pipe, Folder, Link, Locked };

struct MeanwhileCase {
    const char* name;
    std::size_t size;
    Meanwhile change;
    SizeVerdict verdict;
};

// A file whose size the walk left to the check is opened once to decide on it, and the decision is
// the one made by looking its name up: whatever took its place after the walk (a named pipe that
// nobody writes to, a folder, a link) is gone, at once; a file of no image's or form's size is
// passed over; a taken file is read from that opening and gives its own bytes; one that cannot be
// opened is still taken, left closed, for the check to open and say why it cannot. Nothing stays
// open afterwards.
TEST(PathList, AFileOpenedToLearnItsSizeIsDecidedAsByItsNameAndReadFromThatOpening) {
    // clang-format off
    const std::vector<MeanwhileCase> cases = {
        {"a.rom",      0x80000, Meanwhile::Nothing, SizeVerdict::Taken},
        {"b.bin",      0x20000, Meanwhile::Nothing, SizeVerdict::Taken},  // a form's size
        {"c.txt",      12,      Meanwhile::Nothing, SizeVerdict::PassedOver},
        {"d.rom",      0x40001, Meanwhile::Nothing, SizeVerdict::PassedOver},
        {"folder.rom", 0x40000, Meanwhile::Folder,  SizeVerdict::Gone},
        {"gone.rom",   0x40000, Meanwhile::Removed, SizeVerdict::Gone},
        {"link.rom",   0x40000, Meanwhile::Link,    SizeVerdict::Gone},
        {"locked.rom", 0x40000, Meanwhile::Locked,  SizeVerdict::Taken},
        {"pipe.rom",   0x40000, Meanwhile::Pipe,    SizeVerdict::Gone},
    };  // in the order of the walk
    // clang-format on
    const fs::path root = testing::tempPath("walk-opened-for-size");
    fs::remove_all(root);
    fs::create_directories(root);
    for (const MeanwhileCase& c : cases) {
        std::ofstream(root / c.name, std::ios::binary) << std::string(c.size, c.name[0]);
    }
    const PathList list = collectPaths({root.string()}, true, FolderSizes::LeftToTheCheck);
    ASSERT_EQ(list.items.size(), cases.size());
    if (!list.items.front().sizeLeft) GTEST_SKIP() << "this system's walk holds no folders";

    bool readable = true;  // the locked file, by one whom the rights do not stop
    for (const MeanwhileCase& c : cases) {
        const fs::path path = root / c.name;
        switch (c.change) {
            case Meanwhile::Nothing:
                break;
            case Meanwhile::Removed:
                fs::remove(path);
                break;
            case Meanwhile::Pipe:
                fs::remove(path);
                if (!testing::makeNamedPipe(path)) fs::create_directory(path);
                break;
            case Meanwhile::Folder:
                fs::remove(path);
                fs::create_directory(path);
                break;
            case Meanwhile::Link:
                fs::remove(path);
                fs::create_symlink("a.rom", path);
                break;
            case Meanwhile::Locked:
                fs::permissions(path, fs::perms::none);
                readable = std::ifstream(path).is_open();
                break;
        }
    }
    const std::size_t before = openDescriptors();
    for (std::size_t k = 0; k < cases.size(); ++k) {
        const MeanwhileCase& c = cases[k];
        const PathItem& item = list.items[k];
        ASSERT_EQ(item.path, (root / c.name).string());
        ASSERT_TRUE(item.sizeLeft) << c.name;
        OpenedFile opened;
        EXPECT_EQ(takenBySize(item, opened), c.verdict) << c.name;
        EXPECT_EQ(takenBySize(item), c.verdict) << c.name;
        const bool opens = c.verdict == SizeVerdict::Taken &&
                           (c.change != Meanwhile::Locked || readable);
        EXPECT_EQ(opened.isOpen(), opens) << c.name;
        if (!opened.isOpen()) continue;
        const WholeFile read = readWholeFile(std::move(opened), {.maxSize = 0x100000});
        ASSERT_TRUE(read.succeeded()) << c.name;
        EXPECT_EQ(std::string(read.bytes->begin(), read.bytes->end()),
                  std::string(c.size, c.name[0]));
    }
    EXPECT_EQ(openDescriptors(), before);
    fs::permissions(root / "locked.rom", fs::perms::owner_all);
    fs::remove_all(root);
}

}  // namespace
}  // namespace vindle::cli
