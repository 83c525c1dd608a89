// SPDX-License-Identifier: MIT
// libFuzzer target: the exact analysis of raw bytes. The input is analysed as it stands (any
// length: the size test refuses all but three), and laid out as an image of the size its length
// picks (fuzz/fuzz_check.h), so that the catalogue lookup, the header and variant checks, the
// resident scan and the checksum verdict see the bytes the fuzzer chose at the head and the tail
// of a whole image. An accepted image is described as the window and vindle-check describe it.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vindle;
    ImageBytes asGiven(data, data + size);
    fuzz::analyseInPlace(asGiven);

    static ImageBytes image;
    fuzz::layRawInput(data, size, fuzz::rawImageSize(size), image);
    fuzz::analyseInPlace(image);
    return 0;
}
