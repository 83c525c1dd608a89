// SPDX-License-Identifier: MIT
// Writes the fuzzer's seed corpus into the folder given: one recipe (fuzz/fuzz_image.h) for every
// size, mapping and catalogue row whose plain image the analysis accepts, and for a few of them
// the same image with one field of a tag, a text or the header damaged. Nothing is committed: the
// build runs this program.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "analysis/catalogue.h"
#include "fuzz/fuzz_image.h"
#include "sequence/analysis.h"

namespace {

using namespace vindle;
using fuzz::ImageRecipe;

std::vector<std::uint8_t> inputOf(const ImageRecipe& recipe) {
    const auto header = fuzz::encodeRecipe(recipe);
    return {header.begin(), header.end()};
}

bool accepted(const std::vector<std::uint8_t>& input) {
    return analyseImageBytes(fuzz::imageFromInput(input.data(), input.size())).succeeded();
}

class SeedFolder {
public:
    explicit SeedFolder(std::filesystem::path folder) : folder_(std::move(folder)) {
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
    }

    void write(const std::string& name, const std::vector<std::uint8_t>& input) {
        std::ofstream out(folder_ / name, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(input.data()),
                  static_cast<std::streamsize>(input.size()));
        if (!out) {
            std::fprintf(stderr, "make_seeds: cannot write %s\n", name.c_str());
            std::exit(1);
        }
        ++count_;
    }
    int count() const { return count_; }

private:
    std::filesystem::path folder_;
    int count_ = 0;
};

// The same image with one thing wrong: each of these ends the analysis at another check.
void writeDamaged(SeedFolder& seeds, const std::string& stem, const ImageRecipe& recipe) {
    const std::uint32_t first = fuzz::moduleOffset(recipe, 0);
    const std::uint32_t last = fuzz::moduleOffset(recipe, recipe.moduleCount - 1);
    struct Damage {
        const char* what;
        std::uint32_t offset;
        std::uint32_t word;
        bool isWord;
    };
    const Damage damages[] = {
        {"signature", 0, 0x11114EF8, true},
        {"mark", 8, 0x0000FFFE, true},
        {"base", first + 2, 0x00AA0000, true},
        {"start", last + 2, 0x00000000, true},
        {"continue", first + 6, 0x00000000, true},
        {"name-address", first + 14, 0x00000000, true},
        {"name-short", first + 26 + 4, 0x00, false},
        {"name-byte", first + 26 + 1, 0x21, false},
        {"version-address", last + 18, 0xFFFFFFFF, true},
        {"init", last + 22, 0x00000001, true},
        {"stray-tag", last + 0x100, 0x4AFC0000, true},
    };
    // A name that runs into the end of an image whose last bytes are letters.
    {
        ImageRecipe tail = recipe;
        tail.flags |= fuzz::flagLetterTail;
        std::vector<std::uint8_t> input = inputOf(tail);
        // The image's mapping, read back from the first tag's start address.
        const std::vector<std::uint8_t> image = fuzz::imageFromInput(input.data(), input.size());
        const std::uint32_t firstAddress = be32(image, first + 2);
        const auto end = static_cast<std::uint32_t>(image.size());
        fuzz::appendWordPatch(input, first + 14, firstAddress - first + end - 8);
        seeds.write(stem + "-name-at-end", input);
        input = inputOf(tail);
        fuzz::appendWordPatchFromEnd(input, 30, 0x4AFC0000u);
        seeds.write(stem + "-tag-at-end", input);
    }
    for (const Damage& damage : damages) {
        std::vector<std::uint8_t> input = inputOf(recipe);
        if (damage.isWord) {
            fuzz::appendWordPatch(input, damage.offset, damage.word);
        } else {
            fuzz::appendBytePatch(input, damage.offset, static_cast<std::uint8_t>(damage.word));
        }
        seeds.write(stem + "-" + damage.what, input);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_seeds FOLDER\n");
        return 2;
    }
    SeedFolder seeds(argv[1]);
    const char* sizeNames[fuzz::sizeChoices] = {"256k", "512k", "1m"};

    for (unsigned sizeChoice = 0; sizeChoice < fuzz::sizeChoices; ++sizeChoice) {
        for (unsigned row = 0; row < fuzz::rowChoices; ++row) {
            for (unsigned baseChoice = 0; baseChoice < fuzz::baseChoices; ++baseChoice) {
                ImageRecipe recipe;
                recipe.sizeChoice = sizeChoice;
                recipe.baseChoice = baseChoice;
                recipe.row = row;
                // 1 MB images are not counted; a few modules in each half show both mappings.
                const bool extended = sizeChoice == 2;
                recipe.moduleCount = extended ? 6 : catalogueEntry(row).expectedModules;
                if (extended) recipe.flags = fuzz::flagUpperHalfModules;
                if (recipe.moduleCount == 0) continue;
                const std::vector<std::uint8_t> input = inputOf(recipe);
                if (!accepted(input)) continue;

                const std::string stem = std::string(sizeNames[sizeChoice]) + "-row" +
                                         std::to_string(row) + "-base" + std::to_string(baseChoice);
                seeds.write(stem, input);
                if (row == 25 || row == 30 || row == 50 || row == 8)
                    writeDamaged(seeds, stem, recipe);
                break;  // one mapping per row and size is enough to start from
            }
        }
    }
    std::printf("make_seeds: %d seeds\n", seeds.count());
    return seeds.count() > 0 ? 0 : 1;
}
