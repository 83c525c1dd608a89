// SPDX-License-Identifier: MIT
#include "modules/module_details.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "tests/support/file_bytes.h"
#include "tests/support/image_builder.h"

namespace vindle {
namespace {

using testing::readFile;

// Checks the text shown for one resident module and the saving of that module's bytes to a file.
// The text tests fill a ResidentModule by hand through module() and compare the whole composed
// string, so blanks and line feeds count too. The file tests share the ModuleFile fixture: a built
// image and a module whose offsets mark the range to cut out of it. writeModuleFile returns an
// optional failure: empty means the file was written, otherwise it holds a caption and a text.
ResidentModule module(std::uint8_t type, std::int8_t priority, std::uint32_t address = 0xF80000,
                      std::string idString = "exec 40.10 (15.7.93)") {
    ResidentModule m;
    m.address = address;
    m.type = type;
    m.priority = priority;
    m.name = "exec.library";
    m.idString = std::move(idString);
    return m;
}

TEST(ModuleDetails, NamesTypesAndSignsPriorities) {
    struct Case {
        std::uint8_t type;
        std::uint8_t priorityByte;
        const char* lines;
    };
    const Case cases[] = {
        {1, 0x00, "    Type: Task\n  Priority: 0"},
        {3, 0xFB, "    Type: Device\n  Priority: -5"},
        {8, 0x7F, "    Type: Resource\n  Priority: 127"},
        {9, 0x80, "    Type: Library\n  Priority: -128"},
        {0, 0x01, "    Type: Unknown\n  Priority: 1"},
        {2, 0x01, "    Type: Unknown\n  Priority: 1"},
        {4, 0x01, "    Type: Unknown\n  Priority: 1"},
        {255, 0xFF, "    Type: Unknown\n  Priority: -1"},
    };
    for (const Case& c : cases) {
        // The byte is reinterpreted as signed before it goes in: 0xFB is 251, and 251 - 256 gives
        // -5, while 0x80 gives -128, the lowest value.
        const std::string details =
            composeModuleDetails(module(c.type, static_cast<std::int8_t>(c.priorityByte)));
        EXPECT_EQ(details,
                  std::string(" Version: exec 40.10 (15.7.93)\nAddress: F80000\n") + c.lines);
    }
}

TEST(ModuleDetails, TheLongestTextIsComposedWhole) {
    const std::string idString(69, 'v');
    const std::string details = composeModuleDetails(module(8, -128, 0x200000, idString));
    // The sum is 10 + 69 for the version line, 16 for the address line, 19 for the type line and
    // 17 for the priority line, line feeds included: 131.
    EXPECT_EQ(details.size(), 131u);
    EXPECT_EQ(details,
              " Version: " + idString + "\nAddress: 200000\n    Type: Resource\n  Priority: -128");
}

class ModuleFile : public ::testing::Test {
protected:
    std::vector<std::uint8_t> image = testing::ImageBuilder().modules(43).build();
    // The end offset is exclusive, so this module is 0x300 - 0x200 = 0x100 bytes long.
    ResidentModule second = [] {
        ResidentModule m;
        m.startOffset = 0x200;
        m.endOffset = 0x300;
        return m;
    }();
};

TEST_F(ModuleFile, WritesExactlyTheModulesBytesAndReplacesAnOldFile) {
    // The old file is longer than the 256 bytes of the module, so a write that did not cut it off
    // would show in the size.
    const std::string path =
        testing::writeTempFile("module.bin", std::vector<std::uint8_t>(5000, 7));
    ASSERT_FALSE(writeModuleFile(path, image, second).has_value());
    const std::vector<std::uint8_t> written = readFile<std::vector<std::uint8_t>>(path);
    ASSERT_EQ(written.size(), 0x100u);
    EXPECT_EQ(written[0], 0x4A);
    EXPECT_EQ(written[1], 0xFC);
    EXPECT_TRUE(std::equal(written.begin(), written.end(), image.begin() + 0x200));
    ASSERT_FALSE(writeModuleFile(path, image, second).has_value());
    EXPECT_EQ(readFile<std::vector<std::uint8_t>>(path), written);
}

TEST_F(ModuleFile, KeepExistingLeavesAnExistingFileAlone) {
    const std::vector<std::uint8_t> old(10, 1);
    const std::string path = testing::writeTempFile("kept.bin", old);
    const auto failure = writeModuleFile(path, image, second, WriteMode::KeepExisting);
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->text, "Can't open this file for write.\nMaybe its used by other program.");
    EXPECT_EQ(readFile<std::vector<std::uint8_t>>(path), old);
}

TEST_F(ModuleFile, FailuresCarryTheModuleCaption) {
    struct Case {
        std::string path;
        const char* text;
    };
    std::vector<Case> cases = {
        {testing::tempPath("no-such-folder/module.bin"),
         "Can't open this file for write.\nMaybe its used by other program."},
    };
    // A disk that is full: a device of Linux alone.
    if (std::filesystem::is_character_file("/dev/full")) {
        // /dev/full can be opened but refuses the data, so this case reaches the write error and
        // not the open error above.
        cases.push_back(
            {"/dev/full", "Can't write data to this file.\nMaybe disk has read/write errors."});
    }
    for (const Case& c : cases) {
        const auto failure = writeModuleFile(c.path, image, second);
        ASSERT_TRUE(failure.has_value()) << c.path;
        EXPECT_EQ(failure->caption, "Error saving resident module file");
        EXPECT_EQ(failure->text, c.text);
    }
    // The writer must not create a missing folder on its way to the failure.
    EXPECT_FALSE(std::filesystem::exists(testing::tempPath("no-such-folder")));
}

}  // namespace
}  // namespace vindle
