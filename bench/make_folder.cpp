// SPDX-License-Identifier: MIT
// Writes a folder of Kickstart-like images for timing vindle-check over a collection: COUNT files
// of 256 KB, 512 KB and 1 MB in turn (two of 512 KB for every one of the other sizes), each with
// its own stored checksum and module bodies, and checks that the analysis accepts every one.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/bench_images.h"
#include "sequence/analysis.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_folder FOLDER COUNT\n");
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    const long count = std::strtol(argv[2], nullptr, 10);
    if (count <= 0) {
        std::fprintf(stderr, "make_folder: COUNT must be a positive number\n");
        return 2;
    }
    std::filesystem::create_directories(folder);

    const std::size_t cycle[] = {0x40000, 0x80000, 0x100000, 0x80000};
    // Four digits, or as many as the largest number needs, so that every name is its own.
    int digits = 4;
    for (long largest = count - 1; largest >= 10000; largest /= 10)
        ++digits;
    std::uintmax_t total = 0;
    for (long i = 0; i < count; ++i) {
        const std::size_t size = cycle[i % 4];
        std::vector<std::uint8_t> image =
            vindle::bench::kickstartLikeImage(size, static_cast<std::uint32_t>(i));
        std::string number = std::to_string(i);
        number.insert(
            0, static_cast<std::size_t>(std::max(0, digits - static_cast<int>(number.size()))),
            '0');
        const std::string name = "kick" + number + "-" + std::to_string(size / 1024) + "k.rom";
        std::ofstream out(folder / name, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(image.data()),
                  static_cast<std::streamsize>(image.size()));
        if (!out) {
            std::fprintf(stderr, "make_folder: cannot write %s\n", (folder / name).c_str());
            return 1;
        }
        total += image.size();
        vindle::AnalysisOutcome outcome = vindle::analyseImageBytes(std::move(image));
        if (!outcome.succeeded()) {
            std::fprintf(stderr, "make_folder: %s is refused:%s\n", name.c_str(),
                         outcome.failureText().c_str());
            return 1;
        }
    }
    std::printf("make_folder: %ld images, %ju MB in %s\n", count, total >> 20, folder.c_str());
    return 0;
}
