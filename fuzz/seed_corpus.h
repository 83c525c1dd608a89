// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vindle::fuzz {

// One fuzz input of the seed corpus and the name its file gets.
struct Seed {
    std::string name;
    std::vector<std::uint8_t> input;
};

// The seed corpus: one recipe (fuzz_image.h) for every size and catalogue row whose plain image
// the analysis accepts, and for a few of them the same image with one field of a tag, a text or
// the header damaged. The fuzzer starts from these; the golden-output test runs the programs over
// the images they describe.
std::vector<Seed> seedCorpus();

}  // namespace vindle::fuzz
