// SPDX-License-Identifier: MIT
#include "fuzz/form_writer.h"

#include <algorithm>
#include <utility>

#include "forms/byte_swap.h"
#include "forms/cd32_order.h"
#include "forms/combined.h"
#include "forms/encrypted.h"
#include "forms/even_odd.h"
#include "forms/halves.h"
#include "forms/kickstart_disk.h"
#include "forms/repeated.h"
#include "forms/split.h"
#include "fuzz/fuzz_check.h"

namespace vindle::fuzz {

namespace {

bool same(Bytes a, Bytes b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
}

}  // namespace

FormStep formAt(std::size_t index) {
    return formTable[index % formTable.size()].step;
}

ImageBytes writeAndDecode(Bytes x, Bytes key, FormStep step) {
    ImageBytes file;
    switch (step) {
        case FormStep::KickstartDisk: {
            std::optional<ImageBytes> disk = makeKickstartDisk(x);
            require(disk.has_value() == (x.size() == kickstartDiskImageSize),
                    "a Kickstart disk for an image of another size, or none for a 256 KB one");
            if (!disk) return {};
            const std::optional<Bytes> image = kickstartDiskImage(*disk);
            require(isKickstartDisk(*disk) && image && same(*image, x),
                    "a Kickstart disk that does not hold its image");
            file = std::move(*disk);
            break;
        }
        case FormStep::Encrypted: {
            if (key.empty()) return {};
            file = encryptImage(x, key);
            require(hasEncryptedHeader(file), "an encrypted file without its header");
            const std::optional<ImageBytes> decrypted = decryptImage(file, key);
            require(decrypted && same(*decrypted, x), "decrypt(encrypt(x)) differs from x");
            break;
        }
        case FormStep::ByteSwapped:
            file = byteSwap(x);
            require(same(byteSwap(file), x), "the byte exchange is not its own inverse");
            break;
        case FormStep::HalvesExchanged:
            file = swapHalves(x);
            require(same(swapHalves(file), x), "the halves exchange is not its own inverse");
            break;
        case FormStep::SplitHalf: {
            if (x.size() % 4 != 0) return {};
            SplitPair pair = splitHiLo(x);
            require(pair.hi.size() == x.size() / 2 && pair.lo.size() == x.size() / 2,
                    "split halves of the wrong length");
            const std::optional<ImageBytes> merged = mergeHiLo(pair.hi, pair.lo);
            require(merged && same(*merged, x), "merge does not undo split");
            file = std::move(pair.hi);
            break;
        }
        case FormStep::EvenOddHalf: {
            if (x.size() % 2 != 0) return {};
            EvenOddPair pair = splitEvenOdd(x);
            const std::optional<ImageBytes> merged = mergeEvenOdd(pair.even, pair.odd);
            require(merged && same(*merged, x), "merge does not undo the byte split");
            file = std::move(pair.odd);
            break;
        }
        case FormStep::Cd32Order: {
            if (x.size() % 4 != 0) return {};
            file = toCd32Order(x);
            const std::optional<ImageBytes> back = fromCd32Order(file);
            require(back && same(*back, x), "the CD32 order does not undo itself");
            break;
        }
        case FormStep::Repeated:
            file = repeatImage(x, 2);
            require(repeatCount(file, x.size()) == 2, "repeatCount(repeat(x, 2)) is not 2");
            break;
        case FormStep::Combined: {
            if (x.empty()) return {};
            const Bytes images[] = {x, x};
            Outcome<ImageBytes> combined = combineSlots(images, 4 * x.size());
            require(combined.succeeded(), "two images refused by slots twice their size");
            file = std::move(combined).value();
            for (std::size_t k = 0; k < 2; ++k) {
                const Bytes slot = *slotOf(file, 2, k);
                require(repeatCount(slot, x.size()) == 2 && same(slot.first(x.size()), x),
                        "a slot does not hold its image twice");
            }
            break;
        }
    }
    return file;
}

}  // namespace vindle::fuzz
