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

// Writes an image in a chosen form, decodes the result at once and aborts through require when the
// two disagree. formAt folds any number into a form, so a caller can pass it a raw input byte, and
// writeAndDecode runs the matching writer and checks. The output lives in static blocks shared by
// successive calls, so calls must not overlap in time. The image passed in must not be a view
// returned by an earlier call, since that block is overwritten while the image is still being
// read.
bool same(Bytes a, Bytes b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
}

}  // namespace

FormStep formAt(std::size_t index) {
    return formTable[index % formTable.size()].step;
}

Bytes writeAndDecode(Bytes x, Bytes key, FormStep step) {
    static ImageBytes file;
    static ImageBytes decoded;
    switch (step) {
        case FormStep::KickstartDisk: {
            const bool made = makeKickstartDiskInto(x, file);
            // Equality tests both directions: a disk made for an image of another size aborts, and
            // so does a refusal of one that fits.
            require(made == (x.size() == kickstartDiskImageSize),
                    "a Kickstart disk for an image of another size, or none for a 256 KB one");
            if (!made) return {};
            const std::optional<Bytes> image = kickstartDiskImage(file);
            require(isKickstartDisk(file) && image && same(*image, x),
                    "a Kickstart disk that does not hold its image");
            break;
        }
        case FormStep::Encrypted: {
            if (key.empty()) return {};
            encryptImageInto(x, key, file);
            require(hasEncryptedHeader(file), "an encrypted file without its header");
            // The decoder's result is tested first because decoded may still hold the bytes of an
            // earlier call when decoding fails.
            require(decryptImageInto(file, key, decoded) && same(decoded, x),
                    "decrypt(encrypt(x)) differs from x");
            break;
        }
        case FormStep::ByteSwapped:
            byteSwapInto(x, file);
            byteSwapInto(file, decoded);
            require(same(decoded, x), "the byte exchange is not its own inverse");
            break;
        case FormStep::HalvesExchanged:
            swapHalvesInto(x, file);
            swapHalvesInto(file, decoded);
            require(same(decoded, x), "the halves exchange is not its own inverse");
            break;
        case FormStep::SplitHalf: {
            // A length such as 6 bytes returns empty here, before the writer runs.
            if (x.size() % 4 != 0) return {};
            static SplitPair pair;
            splitHiLoInto(x, pair);
            require(pair.hi.size() == x.size() / 2 && pair.lo.size() == x.size() / 2,
                    "split halves of the wrong length");
            require(mergeHiLoInto(pair.hi, pair.lo, decoded) && same(decoded, x),
                    "merge does not undo split");
            // One half is the file handed back; the other has served its purpose in the merge. The
            // pair is static, so the view outlives this block.
            return pair.hi;
        }
        case FormStep::EvenOddHalf: {
            if (x.size() % 2 != 0) return {};
            static EvenOddPair pair;
            splitEvenOddInto(x, pair);
            require(mergeEvenOddInto(pair.even, pair.odd, decoded) && same(decoded, x),
                    "merge does not undo the byte split");
            return pair.odd;
        }
        case FormStep::Cd32Order: {
            if (x.size() % 4 != 0) return {};
            toCd32OrderInto(x, file);
            require(fromCd32OrderInto(file, decoded) && same(decoded, x),
                    "the CD32 order does not undo itself");
            break;
        }
        case FormStep::Repeated:
            repeatImageInto(x, 2, file);
            require(repeatCount(file, x.size()) == 2, "repeatCount(repeat(x, 2)) is not 2");
            break;
        case FormStep::Combined: {
            if (x.empty()) return {};
            const Bytes images[] = {x, x};
            // The writer gives a true value on refusal, hence the negation. A 256 KB image asks
            // for a 1 MB file: two slots of 512 KB, each with room for the image twice.
            require(!combineSlotsInto(images, 4 * x.size(), file),
                    "two images refused by slots twice their size");
            for (std::size_t k = 0; k < 2; ++k) {
                const Bytes slot = *slotOf(file, 2, k);
                // The count shows that the slot's second copy equals its first, and the comparison
                // shows that the first is x.
                require(repeatCount(slot, x.size()) == 2 && same(slot.first(x.size()), x),
                        "a slot does not hold its image twice");
            }
            break;
        }
    }
    // Reached by the forms that build into file; the two split forms have already returned a half
    // of their own pair.
    return file;
}

}  // namespace vindle::fuzz
