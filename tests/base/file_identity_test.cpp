// SPDX-License-Identifier: MIT
#include "base/file_identity.h"

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/image_builder.h"

namespace vindle {
namespace {

namespace fs = std::filesystem;

// Every name that leads to an input is that input; other files and names of nothing are not.
TEST(RunInputs, KnowsAnInputByEveryNameThatLeadsToIt) {
    // Both files are empty, so equal contents cannot be what tells the input from the other file.
    const std::string input = testing::writeTempFile("identity-input.rom", Bytes{});
    const std::string other = testing::writeTempFile("identity-other.rom", Bytes{});
    const fs::path folder = fs::path(input).parent_path();
    // Relative link targets are resolved from the folder that holds the link, so bare names are
    // enough. The second link reaches the input only through the first.
    fs::create_symlink("identity-input.rom", folder / "identity-link.rom");
    fs::create_symlink("identity-link.rom", folder / "identity-link2.rom");
    // A hard link is a second name for the same inode with no link to follow, so comparing
    // resolved paths alone would miss it.
    fs::create_hard_link(input, folder / "identity-hard.rom");
    const int fd = ::open(input.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);

    RunInputs inputs;
    inputs.add(input);
    // This name has no file behind it, so asking for it must give false even though the very same
    // string was added.
    inputs.add((folder / "identity-nothing.rom").string());
    const struct {
        std::string path;
        bool isInput;
    } cases[] = {
        {input, true},
        {(folder / "." / "identity-input.rom").string(), true},
        {(folder / "identity-link.rom").string(), true},
        {(folder / "identity-link2.rom").string(), true},
        {(folder / "identity-hard.rom").string(), true},
        {"/proc/self/fd/" + std::to_string(fd), true},
        {other, false},
        {(folder / "identity-nothing.rom").string(), false},
        {"", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(inputs.includes(c.path), c.isInput) << c.path;
    }
    ::close(fd);
}

}  // namespace
}  // namespace vindle
