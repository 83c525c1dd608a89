// SPDX-License-Identifier: MIT
#include "fuzz/seed_corpus.h"

#include "analysis/catalogue.h"
#include "base/byte_order.h"
#include "fuzz/fuzz_image.h"
#include "sequence/analysis.h"

namespace vindle::fuzz {

namespace {

// Encodes just the 8 header bytes with no patch, so callers can append patches straight after
// them.
std::vector<std::uint8_t> inputOf(const ImageRecipe& recipe) {
    const auto header = encodeRecipe(recipe);
    return {header.begin(), header.end()};
}

bool accepted(const std::vector<std::uint8_t>& input) {
    return analyseImageBytes(imageFromInput(input.data(), input.size())).succeeded();
}

// The same image with one thing wrong: each of these ends the analysis at another check.
void addDamaged(std::vector<Seed>& seeds, const std::string& stem, const ImageRecipe& recipe) {
    // Needs moduleCount of at least 1: with 0 the unsigned subtraction below would wrap.
    // seedCorpus skips such recipes before it calls this.
    const std::uint32_t first = moduleOffset(recipe, 0);
    const std::uint32_t last = moduleOffset(recipe, recipe.moduleCount - 1);
    struct Damage {
        const char* what;
        std::uint32_t offset;
        std::uint32_t word;
        bool isWord;
    };
    // Offsets from first and last are fields of the 26-byte resident tag. The name text follows
    // the tag, so first + 26 + 4 ends the name after four characters, and first + 26 + 1 replaces
    // its second one.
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
        // Or-ed in, so that a 1 MB recipe keeps its upper-half modules and moduleOffset still
        // holds.
        tail.flags |= flagLetterTail;
        std::vector<std::uint8_t> input = inputOf(tail);
        // The image's mapping, read back from the first tag's start address.
        const ImageBytes image = imageFromInput(input.data(), input.size());
        const std::uint32_t firstAddress = be32(image, first + 2);
        const auto end = static_cast<std::uint32_t>(image.size());
        // Start address minus image offset gives the mapping base. For 512 KB at 0xF80000 the name
        // pointer becomes 0xF80000 + 0x80000 - 8 = 0xFFFFF8, eight bytes before the end.
        appendWordPatch(input, first + 14, firstAddress - first + end - 8);
        seeds.push_back({stem + "-name-at-end", input});
        input = inputOf(tail);
        // Offset 0 is the last 4 bytes, so 30 puts the match word 34 bytes before the end: a
        // 26-byte tag still fits there, with 8 bytes to spare.
        appendWordPatchFromEnd(input, 30, 0x4AFC0000u);
        seeds.push_back({stem + "-tag-at-end", input});
    }
    for (const Damage& damage : damages) {
        // Starts again from the bare header, so that each seed carries one damage. The checksum is
        // corrected after the patch, because flagLeaveChecksum is not set.
        std::vector<std::uint8_t> input = inputOf(recipe);
        if (damage.isWord) {
            appendWordPatch(input, damage.offset, damage.word);
        } else {
            appendBytePatch(input, damage.offset, static_cast<std::uint8_t>(damage.word));
        }
        seeds.push_back({stem + "-" + damage.what, input});
    }
}

}  // namespace

std::vector<Seed> seedCorpus() {
    std::vector<Seed> seeds;
    const char* sizeNames[sizeChoices] = {"256k", "512k", "1m"};
    for (unsigned sizeChoice = 0; sizeChoice < sizeChoices; ++sizeChoice) {
        for (unsigned row = 0; row < rowChoices; ++row) {
            for (unsigned baseChoice = 0; baseChoice < baseChoices; ++baseChoice) {
                ImageRecipe recipe;
                recipe.sizeChoice = sizeChoice;
                recipe.baseChoice = baseChoice;
                recipe.row = row;
                // 1 MB images are not counted; a few modules in each half show both mappings.
                const bool extended = sizeChoice == 2;
                recipe.moduleCount = extended ? 6 : catalogueEntry(row).expectedModules;
                if (extended) recipe.flags = flagUpperHalfModules;
                // A row that expects no modules gives no seed, and addDamaged relies on a count
                // above zero.
                if (recipe.moduleCount == 0) continue;
                const std::vector<std::uint8_t> input = inputOf(recipe);
                // A refused mapping moves on to the next baseChoice; a row refused at all six
                // gives no seed for this size.
                if (!accepted(input)) continue;

                // make_seeds picks its form recipes by matching this whole name against a pattern,
                // so a change of format here must be made there too. The suffixes addDamaged
                // appends keep damaged seeds out of that match.
                const std::string stem = std::string(sizeNames[sizeChoice]) + "-row" +
                                         std::to_string(row) + "-base" + std::to_string(baseChoice);
                seeds.push_back({stem, input});
                if (row == kick3_1_40_63 || row == cdtvExtended1_0_34_1001 ||
                    row == unknownRomIndex || row == kick1_4alpha18_36_20) {
                    addDamaged(seeds, stem, recipe);
                }
                break;  // one mapping per row and size is enough to start from
            }
        }
    }
    return seeds;
}

}  // namespace vindle::fuzz
