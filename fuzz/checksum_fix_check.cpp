// SPDX-License-Identifier: MIT
#include "fuzz/checksum_fix_check.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "analysis/rom_checksum.h"
#include "forms/checksum_fix.h"

namespace vindle::fuzz {

namespace {

void require(bool holds, const char* what) {
    if (holds) return;
    std::fprintf(stderr, "checksum fix: %s\n", what);
    std::abort();
}

}  // namespace

void checkChecksumFix(ImageBytes& image) {
    if (!isImageSize(image.size())) return;
    // The window of the image as it was: a new stored word may make it a variant the analysis no
    // longer knows, but the sum is over the same window.
    const ChecksumWindow window = checksumWindowOfHeld(image);
    static ImageBytes fixed;
    fixed.resizeForOverwrite(image.size());
    std::memcpy(fixed.data(), image.data(), image.size());
    setStoredChecksumFor(fixed, window);
    require(romChecksum(Bytes(fixed).subspan(window.offset, window.size)) == 0xFFFFFFFFu,
            "the fixed image does not sum right");
}

}  // namespace vindle::fuzz
