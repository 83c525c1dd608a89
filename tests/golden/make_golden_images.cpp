// SPDX-License-Identifier: MIT
// Writes the images the golden-output test runs the programs over into the folder given: builder
// images of every verdict, the forms a collection holds (byte-swapped, repeated, switcher, halves
// exchanged, hi/lo halves, encrypted with and without its key), names that must be quoted, and in
// seeds/ the images the fuzzer's seed corpus describes. Every run writes the same bytes.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "forms/byte_swap.h"
#include "forms/combined.h"
#include "forms/encrypted.h"
#include "forms/halves.h"
#include "forms/repeated.h"
#include "forms/split.h"
#include "fuzz/fuzz_image.h"
#include "fuzz/seed_corpus.h"
#include "tests/support/catalogue_keys.h"
#include "tests/support/image_builder.h"

namespace {

using namespace vindle;
using testing::acceptedImage;
using testing::ImageBuilder;
namespace fs = std::filesystem;

constexpr std::size_t k256 = 0x40000;
constexpr std::size_t k512 = 0x80000;
constexpr std::size_t m1 = 0x100000;

bool failed = false;

void put(const fs::path& path, Bytes bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        std::fprintf(stderr, "make_golden_images: cannot write %s\n", path.c_str());
        failed = true;
    }
}

// An accepted 512 KB image of row "3.0 (39.106)" for the A1200, whose stored checksum names the
// model.
ImageBytes secondRelease() {
    ImageBuilder builder;
    builder.key(testing::catalogueKeys[kick3_0_39_106]).modules(43).storedChecksum(0x8B56E930u);
    builder.be32(4, builder.addressOf(0xD2));
    return builder.build();
}

// A custom 1 MB image whose module texts carry the copyright sign and guillemets (ISO-8859-1,
// which custom Kickstarts may hold) and a line break.
ImageBytes unusualTexts() {
    constexpr std::size_t upperHalf = 0x80000;
    ImageBuilder builder(m1);
    builder.bytes(upperHalf, {0x11, 0x14, 0x4E, 0xF9})
        .bytes(upperHalf + 8, {0x00, 0x00, 0xFF, 0xFF})
        .module({.name = "extension.device", .idString = "extension 40.1 \xA9 1993 \xABtest\xBB"})
        .module({.name = "second.device", .idString = "second 40.1 (1.5.93)\r\n"})
        .at(upperHalf + 0x100)
        .modules(43);
    builder.be32(4, builder.addressOf(0xD2));
    return builder.build();
}

void writeBuilderImages(const fs::path& folder) {
    const ImageBytes ok512 = acceptedImage(k512, 3);
    const ImageBytes ok256 = acceptedImage(k256, 1);
    const ImageBytes ok1m = acceptedImage(m1, 5);
    put(folder / "ok-256.rom", ok256);
    put(folder / "ok-512.rom", ok512);
    put(folder / "ok-1m.rom", ok1m);
    put(folder / "a1200.rom", secondRelease());
    put(folder / "texts.rom", unusualTexts());
    put(folder / "bad-sum.rom", ImageBuilder().modules(43).checksum(testing::ChecksumFix::Wrong).build());
    put(folder / "unknown-key.rom",
        ImageBuilder().key({1, 2, 3, 4, 5, 6, 7, 8}).modules(43).build());
    put(folder / "wrong-signature.rom",
        ImageBuilder().signature({0x12, 0x34, 0x56, 0x78}).modules(43).build());
    put(folder / "too-few-modules.rom", ImageBuilder().modules(40).build());
    put(folder / "short.bin", ImageBytes(1000, 0x4E));
    put(folder / "empty.bin", ImageBytes());

    // The forms.
    put(folder / "forms/swapped.bin", byteSwap(ok512));
    put(folder / "forms/doubled.rom", repeatImage(ok256, 2));
    // The second image is named: a view of a temporary would outlive it.
    const ImageBytes second = secondRelease();
    const Bytes two[] = {ok512, second};
    put(folder / "forms/switcher.bin", combineSlots(two, 2 * m1).value());
    put(folder / "forms/exchanged.rom", swapHalves(ok1m));
    const SplitPair pair = splitHiLo(ok512);
    put(folder / "forms/kick_hi.bin", pair.hi);
    put(folder / "forms/kick_lo.bin", pair.lo);
    const SplitPair other = splitHiLo(secondRelease());
    put(folder / "forms/other_lo.bin", other.lo);
    const ImageBytes key{0x5A, 0x01, 0xC3, 0x77, 0x10};
    put(folder / "keyed/enc.rom", encryptImage(ok512, key));
    put(folder / "keyed/rom.key", key);
    put(folder / "keyed/other.key", ImageBytes{1, 2, 3});
    put(folder / "keyless/enc.rom", encryptImage(ok512, key));

    // Names that a line must quote: a line feed, an escape, a single quote and a blank.
    put(folder / "names/new\nline.rom", ok512);
    put(folder / "names/esc\x1B[31m.rom", ok256);
    put(folder / "names/it's swapped.bin", byteSwap(ok512));
}

void writeSeedImages(const fs::path& folder) {
    for (const fuzz::Seed& seed : fuzz::seedCorpus()) {
        put(folder / (seed.name + ".rom"), fuzz::imageFromInput(seed.input.data(), seed.input.size()));
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_golden_images FOLDER\n");
        return 2;
    }
    const fs::path folder(argv[1]);
    fs::remove_all(folder);
    writeBuilderImages(folder / "images");
    writeSeedImages(folder / "seeds");
    return failed ? 1 : 0;
}
