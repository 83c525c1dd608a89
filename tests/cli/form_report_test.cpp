// SPDX-License-Identifier: MIT
// The names the form report gives to the files beside an image: the plain image it suggests and
// the rom.key it looks for. Both keep the image's folder as the user wrote it, letters beyond ASCII
// and separators alike, on every system the programs are built for.
#include "cli/form_report.h"

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/image_builder.h"

namespace vindle::cli {
namespace {

TEST(FormReport, ThePlainImageIsSuggestedBesideTheFileWithPlainInItsName) {
    const struct {
        const char* path;
        std::optional<std::string> slot;
        const char* plain;
    } cases[] = {
        {"kick.bin", std::nullopt, "kick-plain.rom"},
        {"forms/doubled.rom", std::nullopt, "forms/doubled-plain.rom"},
        {"forms//doubled.rom", std::nullopt, "forms/doubled-plain.rom"},
        {"/roms/cd32.bin", "2", "/roms/cd32-plain-slot2.rom"},
        {"a.b.c", std::nullopt, "a.b-plain.rom"},
        {"roms/.hidden", std::nullopt, "roms/.hidden-plain.rom"},
        {"Ärger/κικστάρτ-日本.rom", std::nullopt, "Ärger/κικστάρτ-日本-plain.rom"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(plainImageName(c.path, c.slot), c.plain);
    }
}

TEST(FormReport, TheKeyBesideAnImageIsLookedForInItsFolderAsWritten) {
    // Made through the standard library's own UTF-8 path, so that the folder has the name the
    // programs are given whatever the system's code page.
    const std::string base = testing::tempPath("keys");
    const std::filesystem::path folder = std::filesystem::path(base) / std::u8string(u8"Ärger");
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "rom.key", std::ios::binary) << "key bytes";
    const std::string written = base + "/Ärger";

    const std::optional<KeyFile> key = findKey(written + "//kick.rom", "");
    ASSERT_TRUE(key.has_value());
    EXPECT_EQ(key->path, written + "/rom.key");
    EXPECT_TRUE(key->readable());

    // No rom.key beside the image and none named: no key, and nothing to complain of.
    EXPECT_FALSE(findKey(base + "/kick.rom", "").has_value());
}

}  // namespace
}  // namespace vindle::cli
