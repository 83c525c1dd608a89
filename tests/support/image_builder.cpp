// SPDX-License-Identifier: MIT
#include "tests/support/image_builder.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "base/platform/files.h"

namespace vindle::testing {

namespace {

// Builds synthetic ROM images in memory and puts them into temporary files for tests. An
// ImageBuilder starts from a zeroed buffer of fixed size, and its chained calls write header, tags
// and texts through the two bytes overloads, which check the range. module places its data at a
// cursor and moves it on, while checksum and sumHalves only record a choice. build applies that
// choice to a copy, so the sum covers whatever was written before it. acceptedImage puts these
// steps together for a given size and seed.
constexpr std::size_t oneMegabyte = 0x100000;
constexpr std::size_t upperHalf = 0x80000;

// Images of 256 KB and 512 KB both end at 0x1000000: 0xFC0000 + 0x40000 and 0xF80000 + 0x80000.
// For 1 MB this is the lower half's base; addressOf maps the upper half itself.
std::uint32_t defaultBase(std::size_t size) {
    if (size == 0x40000) return 0xFC0000;
    if (size == oneMegabyte) return 0xE00000;
    return 0xF80000;
}

}  // namespace

ImageBuilder::ImageBuilder(std::size_t size) : image_(size, 0), base_(defaultBase(size)) {
    // The default header fills the first 20 bytes. Smaller images stay all zero, so a test can ask
    // for a tiny one without an exception.
    if (size >= 24) {
        signature({0x11, 0x14, 0x4E, 0xF9});
        mark({0x00, 0x00, 0xFF, 0xFF});
        key({0x00, 0x28, 0x00, 0x3F, 0x00, 0x28, 0x00, 0x0A});
    }
}

ImageBuilder& ImageBuilder::signature(std::array<std::uint8_t, 4> b) {
    return bytes(0, {b[0], b[1], b[2], b[3]});
}

ImageBuilder& ImageBuilder::mark(std::array<std::uint8_t, 4> b) {
    return bytes(8, {b[0], b[1], b[2], b[3]});
}

ImageBuilder& ImageBuilder::key(std::array<std::uint8_t, 8> b) {
    // In a 1 MB image the key lies in the upper half, at 0x8000C.
    const std::size_t offset = image_.size() == oneMegabyte ? upperHalf + 12 : 12;
    return bytes(offset, {b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7]});
}

ImageBuilder& ImageBuilder::storedChecksum(std::uint32_t value) {
    // The tail, counted from the end: compensation word at 28, this value at 24, size at 20, then
    // eight words from 16.
    return be32(image_.size() - 24, value);
}

// Addresses are worked out when a module is written, so set the base first; tags already written
// keep the old one.
ImageBuilder& ImageBuilder::base(std::uint32_t mappedBase) {
    base_ = mappedBase;
    return *this;
}

ImageBuilder& ImageBuilder::bytes(std::size_t offset, std::initializer_list<std::uint8_t> values) {
    // Checked before the first write, so a throw leaves the image as it was.
    if (offset + values.size() > image_.size()) throw std::out_of_range("bytes past the image");
    for (std::uint8_t value : values)
        image_[offset++] = value;
    return *this;
}

ImageBuilder& ImageBuilder::bytes(std::size_t offset, std::string_view values) {
    if (offset + values.size() > image_.size()) throw std::out_of_range("bytes past the image");
    for (char value : values)
        image_[offset++] = static_cast<std::uint8_t>(value);
    return *this;
}

ImageBuilder& ImageBuilder::be16(std::size_t offset, std::uint16_t value) {
    return bytes(offset, {static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)});
}

ImageBuilder& ImageBuilder::be32(std::size_t offset, std::uint32_t value) {
    return bytes(offset,
                 {static_cast<std::uint8_t>(value >> 24), static_cast<std::uint8_t>(value >> 16),
                  static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)});
}

ImageBuilder& ImageBuilder::text(std::size_t offset, std::string_view value) {
    bytes(offset, value);
    // The bytes overload for text adds no terminator, so a text takes one byte more than its
    // length.
    return bytes(offset + value.size(), {0});
}

// Writes a 26-byte tag, all addresses big-endian.
ImageBuilder& ImageBuilder::tag(std::size_t offset, const RawTag& fields) {
    bytes(offset, {0x4A, 0xFC});
    be32(offset + 2, fields.startAddress);
    be32(offset + 6, fields.continueAddress);
    bytes(offset + 10, {0, 0, fields.type, static_cast<std::uint8_t>(fields.priority)});
    be32(offset + 14, fields.nameAddress);
    be32(offset + 18, fields.versionAddress);
    be32(offset + 22, fields.initAddress);
    // build looks at this to decide which part of a 1 MB image to sum.
    if (offset > highestTag_) highestTag_ = offset;
    return *this;
}

ImageBuilder& ImageBuilder::at(std::size_t offset) {
    cursor_ = offset;
    return *this;
}

// Lays out the tag, the name and the id string, each text with its zero; the rest of the length
// keeps what the image held. For "module01.library" the id string starts 26 + 16 + 1 = 43 bytes
// after the tag.
ImageBuilder& ImageBuilder::module(const ModuleSpec& spec) {
    const std::size_t offset = cursor_;
    const std::size_t nameOffset = offset + 26;
    const std::size_t idOffset = nameOffset + spec.name.size() + 1;
    if (idOffset + spec.idString.size() + 1 > offset + spec.length) {
        throw std::invalid_argument("module too short for its texts");
    }
    // Every pointer of a module is in the mapping of the half its tag lies in, also a continue
    // address that points just past the lower half of a 1 MB image.
    const auto address = [&, tagAddress = addressOf(offset)](std::size_t to) {
        // A module at 0x7FF00 of length 0x100 in a 1 MB image with the default base continues at
        // 0xE80000, where addressOf(0x80000) would give 0xF80000.
        return static_cast<std::uint32_t>(tagAddress + (to - offset));
    };
    RawTag fields;
    fields.startAddress = address(offset);
    fields.continueAddress = address(offset + spec.length);
    fields.nameAddress = address(nameOffset);
    fields.versionAddress = address(idOffset);
    // No code is written for a module; its init address points at its own name.
    fields.initAddress = address(nameOffset);
    fields.type = spec.type;
    fields.priority = spec.priority;
    tag(offset, fields);
    text(nameOffset, spec.name);
    text(idOffset, spec.idString);
    moduleOffsets_.push_back(offset);
    // The next module starts where this one's continue address points, so modules follow each
    // other without a gap.
    cursor_ = offset + spec.length;
    return *this;
}

ImageBuilder& ImageBuilder::modules(std::size_t count) {
    // Numbering starts at 01 on each call, so a second call repeats the names.
    for (std::size_t i = 1; i <= count; ++i) {
        char name[32];
        char idString[48];
        std::snprintf(name, sizeof name, "module%02zu.library", i);
        std::snprintf(idString, sizeof idString, "module%02zu 40.1 (1.5.93)", i);
        module({.name = name, .idString = idString});
    }
    return *this;
}

ImageBuilder& ImageBuilder::checksum(ChecksumFix fix) {
    fix_ = fix;
    return *this;
}

ImageBuilder& ImageBuilder::footer() {
    const bool halves = image_.size() == oneMegabyte;
    const std::size_t romSize = halves ? upperHalf : image_.size();
    // A 1 MB image gets two tails, ending at 0x80000 and 0x100000, each giving the size of its
    // half. The words 0x18 to 0x1F fill the last 16 bytes.
    for (std::size_t end = romSize; end <= image_.size(); end += romSize) {
        be32(end - 20, static_cast<std::uint32_t>(romSize));
        for (std::uint16_t i = 0; i < 8; ++i)
            be16(end - 16 + 2 * i, static_cast<std::uint16_t>(0x18 + i));
    }
    return *this;
}

ImageBuilder& ImageBuilder::sumHalves() {
    sumHalves_ = true;
    return *this;
}

std::uint32_t ImageBuilder::addressOf(std::size_t offset) const {
    // The upper half is mapped at 0xF80000 whatever base was set: offset 0x80010 gives 0xF80010.
    if (image_.size() == oneMegabyte && offset >= upperHalf) {
        return static_cast<std::uint32_t>(0xF80000 + (offset - upperHalf));
    }
    return static_cast<std::uint32_t>(base_ + offset);
}

std::vector<std::uint8_t> ImageBuilder::build() const {
    std::vector<std::uint8_t> image = image_;
    // The sum reads whole longwords and the compensation word needs 28 bytes of tail, so other
    // sizes are returned without a sum.
    if (fix_ == ChecksumFix::Leave || image.size() < 32 || image.size() % 4 != 0) return image;
    // The scan of a 1 MB image with tags beyond 0x7FFFF moves to the upper half, and only that
    // half is summed.
    const bool halves = sumHalves_ && image.size() == oneMegabyte;
    const bool upperOnly = image.size() == oneMegabyte && (halves || highestTag_ >= upperHalf);
    const std::size_t from = upperOnly ? upperHalf : 0;
    const auto compensate = [&](std::size_t begin, std::size_t end, bool wrong) {
        const std::size_t compensation = end - 28;
        // Cleared first, so that an old value does not count in the sum. Anything the builder
        // wrote at these four bytes is replaced.
        for (std::size_t i = 0; i < 4; ++i)
            image[compensation + i] = 0;
        // The complement brings the total to 0xFFFFFFFF: if the rest sums to 0x12345678, the word
        // is 0xEDCBA987.
        std::uint32_t word = ~onesComplementSum(image, begin, end - begin);
        if (wrong) word += 1;
        for (std::size_t i = 0; i < 4; ++i) {
            image[compensation + i] = static_cast<std::uint8_t>(word >> (24 - 8 * i));
        }
    };
    // The lower half gets a right sum even when a wrong one is asked for; the error goes into the
    // upper half.
    if (halves) compensate(0, upperHalf, false);
    compensate(from, image.size(), fix_ == ChecksumFix::Wrong);
    return image;
}

// Adds big-endian longwords, so length must be a multiple of four and the range must lie inside
// the image.
std::uint32_t onesComplementSum(const std::vector<std::uint8_t>& image, std::size_t from,
                                std::size_t length) {
    std::uint64_t sum = 0;
    for (std::size_t o = from; o < from + length; o += 4) {
        sum += (std::uint32_t{image[o]} << 24) | (std::uint32_t{image[o + 1]} << 16) |
               (std::uint32_t{image[o + 2]} << 8) | image[o + 3];
        // The carry is added back at the low end: 0xFFFFFFFF + 2 becomes 2, not 1.
        sum = (sum & 0xFFFFFFFFu) + (sum >> 32);
    }
    return static_cast<std::uint32_t>(sum);
}

std::vector<std::uint8_t> acceptedImage(std::size_t size, unsigned seed) {
    ImageBuilder builder(size);
    if (size == 0x40000) {
        builder.key({0x00, 0x21, 0x00, 0xA6, 0x00, 0x21, 0x00, 0xBD}).modules(23);
    } else if (size == oneMegabyte) {
        // The constructor put signature and mark only at offset 0, so the upper half needs its
        // own; its key is already there. The tags placed in this half make build leave the lower
        // half out of the sum.
        builder.bytes(upperHalf, {0x11, 0x14, 0x4E, 0xF9})
            .bytes(upperHalf + 8, {0x00, 0x00, 0xFF, 0xFF})
            .module({.name = "extension.device", .idString = "extension 40.1 (1.5.93)"})
            .at(upperHalf + 0x100)
            .modules(43);
    } else {
        builder.modules(43);
    }
    // The reset address, as a real Kickstart has it, points just past the header.
    builder.be32(4, builder.addressOf(0xD2));
    // The seed, scrambled, fills a few longwords, so that images of different seeds differ in
    // both halves of a hi/lo pair and the halves of two of them do not sum right together.
    const std::size_t seedAt = (builder.cursor() + 0x40) & ~std::size_t{3};
    // The multipliers are odd, so different seeds give different values in each of the four
    // longwords. Adding 1 keeps seed 0 from starting at zero.
    std::uint32_t scrambled = 0x9E3779B9u * (seed + 1);
    for (std::size_t k = 0; k < 4; ++k) {
        builder.be32(seedAt + 4 * k, scrambled);
        scrambled = scrambled * 0x85EBCA6Bu + 0xC2B2AE35u;
    }
    // Seed 3 stores 0x5EED0003. It must be written before build, as the sum covers it.
    builder.storedChecksum(0x5EED0000u + seed);
    return builder.build();
}

std::string tempPath(const std::string& name) {
    // Set up once, on the first call; the process number keeps test processes running at the same
    // time apart.
    static const std::filesystem::path folder = [] {
        auto path = std::filesystem::temp_directory_path() /
                    ("vindle-tests-" + std::to_string(platform::processId()));
        // A folder of this name left by an earlier test process that had the same number holds
        // its files and links; the tests of this process start from an empty one.
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
        return path;
    }();
    return (folder / name).string();
}

std::string writeTempFile(const std::string& name, Bytes bytes) {
    const std::string path = tempPath(name);
    // Binary mode keeps newline bytes unchanged on Windows, and a file of the same name is
    // replaced.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    // A failed open also shows here, since the stream stays in its failed state through the write.
    if (!out) throw std::runtime_error("cannot write " + path);
    return path;
}

std::vector<std::string> namesIn(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const std::filesystem::directory_entry& entry :
         std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // The directory iterator gives no fixed order, so sorting lets tests compare the list
    // directly. Subfolders appear by name but are not entered.
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace vindle::testing
