// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/byte_order.h"

namespace vindle::testing {

// The raw fields of a resident tag, as they are written after the match word 0x4AFC.
struct RawTag {
    std::uint32_t startAddress = 0;
    std::uint32_t continueAddress = 0;
    std::uint32_t nameAddress = 0;
    std::uint32_t versionAddress = 0;
    std::uint32_t initAddress = 0;
    std::uint8_t type = 0;
    std::int8_t priority = 0;
};

// A well-formed module laid out by the builder: tag, then its name and ID string, then padding up
// to length, where the continue scan address points.
struct ModuleSpec {
    std::string name = "module.library";
    std::string idString = "module 40.1 (1.5.93)";
    std::uint8_t type = 9;
    std::int8_t priority = 0;
    std::uint32_t length = 0x100;
};

enum class ChecksumFix { Correct, Wrong, Leave };

// Builds Kickstart-like images of any size in memory. Defaults give a 512 KB image of the
// catalogue row "3.1 (40.63)" (key 00 28 00 3F 00 28 00 0A) with the standard signature and mark,
// mapped at 0xF80000, with a ROM checksum made correct by a compensation word near the end.
class ImageBuilder {
public:
    explicit ImageBuilder(std::size_t size = 0x80000);

    ImageBuilder& signature(std::array<std::uint8_t, 4> bytes);
    ImageBuilder& mark(std::array<std::uint8_t, 4> bytes);
    // At offset 12, or at 0x8000C in a 1 MB image.
    ImageBuilder& key(std::array<std::uint8_t, 8> bytes);
    ImageBuilder& storedChecksum(std::uint32_t value);
    // The Amiga address of image offset 0 (the upper half of a 1 MB image is always at 0xF80000).
    ImageBuilder& base(std::uint32_t mappedBase);

    ImageBuilder& bytes(std::size_t offset, std::initializer_list<std::uint8_t> values);
    ImageBuilder& bytes(std::size_t offset, std::string_view values);
    ImageBuilder& be16(std::size_t offset, std::uint16_t value);
    ImageBuilder& be32(std::size_t offset, std::uint32_t value);
    // The text's bytes and a NUL.
    ImageBuilder& text(std::size_t offset, std::string_view value);
    // Match word and fields at offset.
    ImageBuilder& tag(std::size_t offset, const RawTag& fields);

    // Where the next module() goes (default 0x100).
    ImageBuilder& at(std::size_t offset);
    ImageBuilder& module(const ModuleSpec& spec = {});
    // count modules named "module01.library" and so on.
    ImageBuilder& modules(std::size_t count);

    ImageBuilder& checksum(ChecksumFix fix);
    // The footer a Kickstart ends with: the ROM size word at size - 20 and the interrupt
    // autovectors 0x0018 to 0x001F in the last 16 bytes; in a 1 MB image at the end of each half,
    // with the half's size.
    ImageBuilder& footer();
    // A 1 MB image made of two ROMs: each half is made to sum right on its own (a compensation
    // word 28 bytes before each half's end). ChecksumFix::Wrong spoils the upper half only.
    ImageBuilder& sumHalves();

    std::uint32_t addressOf(std::size_t offset) const;
    std::size_t cursor() const { return cursor_; }
    const std::vector<std::size_t>& moduleOffsets() const { return moduleOffsets_; }

    std::vector<std::uint8_t> build() const;

private:
    std::vector<std::uint8_t> image_;
    std::uint32_t base_;
    std::size_t cursor_ = 0x100;
    std::size_t highestTag_ = 0;
    std::vector<std::size_t> moduleOffsets_;
    ChecksumFix fix_ = ChecksumFix::Correct;
    bool sumHalves_ = false;
};

// The ROM sum the analysis computes, computed independently for the tests.
std::uint32_t onesComplementSum(const std::vector<std::uint8_t>& image, std::size_t from,
                                std::size_t length);

// An image the analysis accepts with the verdict OK: 256 KB of row "1.2 (33.166)" with 23 modules,
// 512 KB of row "3.1 (40.63)" with 43 modules, or a 1 MB custom Kickstart: an extension ROM with
// one module in its lower half, and a Kickstart with the key of "3.1 (40.63)" and 43 modules in its upper half.
// Images of different seeds differ (in their stored checksum and in a byte after the modules).
std::vector<std::uint8_t> acceptedImage(std::size_t size, unsigned seed = 0);

// Writes bytes to a fresh file under the test's temporary folder and returns its path.
std::string writeTempFile(const std::string& name, Bytes bytes);
std::string tempPath(const std::string& name);

// The names of the entries of folder, sorted: what a write left behind beside its target.
std::vector<std::string> namesIn(const std::filesystem::path& folder);

}  // namespace vindle::testing
