// SPDX-License-Identifier: MIT
#include "bench/bench_images.h"

#include <cstdio>
#include <stdexcept>
#include <string>

#include "tests/support/catalogue_keys.h"
#include "tests/support/image_builder.h"

namespace vindle::bench {

namespace {

using testing::ImageBuilder;
using testing::ModuleSpec;

constexpr std::size_t firstModule = 0x100;
constexpr std::size_t tailRoom = 0x100;  // the stored checksum and the ROM's last words
constexpr std::size_t upperHalf = 0x80000;

class Noise {
public:
    explicit Noise(std::uint32_t seed) : state_(seed * 2654435761u + 0x9E3779B9u) {}
    std::uint8_t next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return static_cast<std::uint8_t>(state_ >> 11);
    }

private:
    std::uint32_t state_;
};

// count modules from offset from up to offset to, each filled after its texts with code-like bytes.
// When the code is searched, each module's continue scan address points just past its texts, so
// the tag search runs over the code, which then holds the first byte of the match word about as
// often as ROM code does (about one byte in a hundred).
void layModules(ImageBuilder& builder, std::size_t from, std::size_t to, unsigned count,
                const char* prefix, Noise& noise, bool codeIsSearched) {
    const auto length = static_cast<std::uint32_t>(((to - from) / count) & ~std::size_t{3});
    for (unsigned k = 0; k < count; ++k) {
        char name[32];
        char idString[48];
        std::snprintf(name, sizeof name, "%s%02u.library", prefix, k + 1);
        std::snprintf(idString, sizeof idString, "%s%02u 40.1 (1.5.93)", prefix, k + 1);
        const std::size_t start = from + k * length;
        const std::size_t body =
            start + 26 + std::string(name).size() + 1 + std::string(idString).size() + 1;
        const auto covered = codeIsSearched
                                 ? static_cast<std::uint32_t>((body - start + 3) & ~std::size_t{3})
                                 : length;
        builder.at(start).module(
            ModuleSpec{.name = name, .idString = idString, .type = 9, .length = covered});

        std::string bytes(start + length - body, '\0');
        char previous = 0;
        for (char& byte : bytes) {
            byte = static_cast<char>(noise.next());
            if (codeIsSearched && noise.next() < 3) byte = 0x4A;
            // Keep 0x4A bytes (68000 TST opcodes are everywhere) but never before 0xFC.
            if (static_cast<std::uint8_t>(previous) == 0x4A &&
                static_cast<std::uint8_t>(byte) == 0xFC)
                byte = 0x4E;
            previous = byte;
        }
        builder.bytes(body, bytes);
    }
}

}  // namespace

std::vector<std::uint8_t> kickstartLikeImage(std::size_t size, std::uint32_t seed,
                                             bool codeIsSearched) {
    Noise noise(seed);
    ImageBuilder builder(size);
    switch (size) {
        case 0x40000:
            builder.key(testing::catalogueKeys[kick1_2_33_166]);
            layModules(builder, firstModule, size - tailRoom, 23, "rom", noise, codeIsSearched);
            break;
        case 0x80000:
            layModules(builder, firstModule, size - tailRoom, 43, "rom", noise, codeIsSearched);
            break;
        case 0x100000:
            layModules(builder, firstModule, upperHalf - tailRoom, 10, "ext", noise,
                       codeIsSearched);
            layModules(builder, upperHalf + firstModule, size - tailRoom, 43, "rom", noise,
                       codeIsSearched);
            break;
        default:
            throw std::invalid_argument("no Kickstart of this size");
    }
    // The stored checksum (and the word that makes the sum come out) must not spell the match word
    // in the image's last bytes, where it would be a tag too short to hold: the next stored value
    // is taken until none does.
    for (std::uint32_t stored = 0x10000000u + seed;; stored += 0x01010101u) {
        std::vector<std::uint8_t> image = builder.storedChecksum(stored).build();
        bool matchWordInTail = false;
        for (std::size_t offset = image.size() - tailRoom; offset + 1 < image.size(); ++offset)
            matchWordInTail =
                matchWordInTail || (image[offset] == 0x4A && image[offset + 1] == 0xFC);
        if (!matchWordInTail) return image;
    }
}

}  // namespace vindle::bench
