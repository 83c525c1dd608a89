// SPDX-License-Identifier: MIT
#include "fuzz/form_round_trips.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "analysis/rom_checksum.h"
#include "forms/byte_swap.h"
#include "forms/checksum_fix.h"
#include "forms/combined.h"
#include "forms/encrypted.h"
#include "forms/halves.h"
#include "forms/repeated.h"
#include "forms/split.h"

namespace vindle::fuzz {

namespace {

void require(bool holds, const char* what) {
    if (holds) return;
    std::fprintf(stderr, "form round trip: %s\n", what);
    std::abort();
}

bool same(Bytes a, Bytes b) {
    return std::ranges::equal(a, b);
}

// Repetition and slots are tried on short inputs only, so that a run stays fast.
constexpr std::size_t maxRepeated = 0x10000;

}  // namespace

void checkFormRoundTrips(const std::uint8_t* data, std::size_t size) {
    const Bytes x(data, size);
    require(same(byteSwap(byteSwap(x)), x), "byte swap twice is not the identity");
    require(same(swapHalves(swapHalves(x)), x), "halves exchanged twice are not the identity");
    if (size % 4 == 0) {
        const SplitPair pair = splitHiLo(x);
        const std::optional<ImageBytes> merged = mergeHiLo(pair.hi, pair.lo);
        require(merged && same(*merged, x), "merge(split(x)) differs from x");
    }
    if (size > 0) {
        const Bytes key = x.first(std::min<std::size_t>(size, 1 + data[0] % 32));
        const ImageBytes file = encryptImage(x, key);
        require(hasEncryptedHeader(file), "an encrypted file without its header");
        const std::optional<ImageBytes> plain = decryptImage(file, key);
        require(plain && same(*plain, x), "decrypt(encrypt(x)) differs from x");
    }
    if (size > 0 && size <= maxRepeated) {
        const std::size_t times = 2 + data[0] % 3;
        require(repeatCount(repeatImage(x, times), size) == times, "repeat count lost");
        // Two images in two slots of a switcher.
        const ImageBytes other = byteSwap(x);
        const std::vector<Bytes> images{x, Bytes(other).first(size)};
        const Outcome<ImageBytes> file = combineSlots(images, 2 * size);
        require(file.succeeded(), "two images of one size do not fill two slots");
        for (std::size_t k = 0; k < 2; ++k) {
            const std::optional<Bytes> slot = slotOf(file.value(), 2, k);
            require(slot && same(*slot, images[k]), "a slot lost its image");
        }
    }
}

void checkChecksumFix(const std::uint8_t* data, std::size_t size) {
    if (!isImageSize(size)) return;
    const Bytes image(data, size);
    // The window of the image as it was: a new stored word may make it a variant the analysis no
    // longer knows, but the sum is over the same window.
    const ChecksumWindow window = checksumWindowOf(image);
    const ImageBytes fixed = withStoredChecksumFor(image, window);
    require(romChecksum(Bytes(fixed).subspan(window.offset, window.size)) == 0xFFFFFFFFu,
            "the fixed image does not sum right");
}

}  // namespace vindle::fuzz
