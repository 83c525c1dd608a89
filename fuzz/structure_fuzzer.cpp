// SPDX-License-Identifier: MIT
// libFuzzer target: the structure (the boot scan, its header checks and findings) of raw bytes,
// as they stand and laid out as an image of the size their length picks (fuzz/fuzz_check.h).
// Nothing is refused there, so every input reaches the scan.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vindle;
    const Bytes asGiven(data, size);
    fuzz::checkStructure(asGiven, describeStructure(asGiven));

    static ImageBytes image;
    fuzz::layRawInput(data, size, fuzz::rawImageSize(size), image);
    fuzz::checkStructure(image, describeStructure(image));
    return 0;
}
