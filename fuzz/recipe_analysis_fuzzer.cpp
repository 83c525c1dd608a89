// SPDX-License-Identifier: MIT
// libFuzzer target: the analysis of whole images made from a recipe (fuzz/fuzz_image.h): the
// builder's well-formed images of every size, mapping and catalogue row with the input's patches,
// so that the checks deep in the resident scan and the verdicts are reached. Whatever the
// analysis accepts is described as the window and vindle-check describe it: the report, every
// module's details and every module's bytes.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_image.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vindle;
    static ImageBytes image;
    fuzz::imageFromInput(data, size, image);
    fuzz::analyseInPlace(image);
    return 0;
}
