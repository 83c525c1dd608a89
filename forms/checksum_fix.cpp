// SPDX-License-Identifier: MIT
#include "forms/checksum_fix.h"

#include "analysis/rom_checksum.h"
#include "sequence/analysis.h"

namespace vindle {

std::uint32_t romChecksumWordFor(Bytes window, std::size_t wordOffset) {
    // The ones'-complement sum of every other word: the window's exact sum less the word itself,
    // with its carries folded back until none is left. Its complement completes the sum to
    // correctRomSum, the ones'-complement zero, whatever the sum of the rest is.
    std::uint64_t total = exactWordSum(window);
    if (wordOffset % 4 == 0 && wordOffset + 4 <= window.size()) total -= be32(window, wordOffset);
    while ((total >> 32) != 0)
        total = (total & 0xFFFFFFFFu) + (total >> 32);
    return ~static_cast<std::uint32_t>(total);
}

ChecksumWindow checksumWindowOf(Bytes image) {
    ImageBytes copy(image.begin(), image.end());
    return checksumWindowOfHeld(copy);
}

ChecksumWindow checksumWindowOfHeld(ImageBytes& image) {
    ImageAnalysis analysis = analyseImageKeeping(std::move(image));
    AnalysisOutcome& outcome = analysis.outcome;
    if (outcome.succeeded()) {
        AnalysisResult& result = outcome.value();
        image = std::move(result.image.buffer);
        return {result.halfOffset, result.image.size};
    }
    image = std::move(*analysis.refusedBytes);
    return {0, image.size()};
}

ImageBytes withStoredChecksumFor(Bytes image, ChecksumWindow window) {
    ImageBytes fixed(image.begin(), image.end());
    setStoredChecksumFor(fixed, window);
    return fixed;
}

void setStoredChecksumFor(std::span<std::uint8_t> image, ChecksumWindow window) {
    // The stored word lies at the same file offset for every window the analysis sums.
    const std::size_t wordAt = storedChecksumOffset(image.size());
    const std::uint32_t word = romChecksumWordFor(
        Bytes(image).subspan(window.offset, window.size), wordAt - window.offset);
    for (std::size_t k = 0; k < 4; ++k)
        image[wordAt + k] = static_cast<std::uint8_t>(word >> (24 - 8 * k));
}

Outcome<ImageBytes> fixRomChecksum(Bytes image) {
    if (!isImageSize(image.size())) {
        return Outcome<ImageBytes>::failure("a Kickstart image is 256 KB, 512 KB or 1 MB");
    }
    return withStoredChecksumFor(image, checksumWindowOf(image));
}

}  // namespace vindle
