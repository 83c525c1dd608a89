// SPDX-License-Identifier: MIT
// Writes the fuzzer's seed corpus (seed_corpus.h) into the folder given. Nothing is committed: the
// build runs this program.
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "fuzz/seed_corpus.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_seeds FOLDER\n");
        return 2;
    }
    const std::filesystem::path folder(argv[1]);
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const std::vector<vindle::fuzz::Seed> seeds = vindle::fuzz::seedCorpus();
    for (const vindle::fuzz::Seed& seed : seeds) {
        std::ofstream out(folder / seed.name, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(seed.input.data()),
                  static_cast<std::streamsize>(seed.input.size()));
        if (!out) {
            std::fprintf(stderr, "make_seeds: cannot write %s\n", seed.name.c_str());
            return 1;
        }
    }
    std::printf("make_seeds: %zu seeds\n", seeds.size());
    return seeds.empty() ? 1 : 0;
}
