// SPDX-License-Identifier: MIT
// The writers of every form, and the property that ties them to the recognition: what a writer
// makes of plain images decodes to the same images, byte for byte.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "forms/byte_swap.h"
#include "forms/cd32_order.h"
#include "forms/combined.h"
#include "forms/encrypted.h"
#include "forms/even_odd.h"
#include "forms/halves.h"
#include "forms/kickstart_disk.h"
#include "forms/recognise.h"
#include "forms/repeated.h"
#include "forms/split.h"
#include "tests/support/image_builder.h"

namespace vindle {
namespace {

using testing::acceptedImage;

// Sizes in bytes: 0x40000 is 256 KB, 0x80000 is 512 KB and 0x100000 is 1 MB. Larger chips are
// written as multiples of m1.
constexpr std::size_t k256 = 0x40000;
constexpr std::size_t k512 = 0x80000;
constexpr std::size_t m1 = 0x100000;

// Copies out the bytes of the images a recognition found, in the order it lists them. Comparing
// the result with a vector of expected images therefore checks their number, their order and their
// contents at once.
std::vector<ImageBytes> plainImages(const RecognisedForm& form) {
    std::vector<ImageBytes> images;
    for (const PlainImage& image : form.images)
        images.push_back(image.bytes);
    return images;
}

// Runs each entry of formTable at three image sizes and picks the checks by its step. A case
// writes with the form's writer, decodes directly, and where the form can be recognised at that
// size also goes through recogniseForm. The switch has no default, so a new step needs a case of
// its own to be checked at all.
TEST(FormWriters, DecodingWhatEveryWriterMadeGivesTheImagesBack) {
    const unsigned seed = std::random_device{}();
    // The key differs from run to run. The trace prints the seed with a failure, and putting that
    // number in place of random_device brings the same key back.
    SCOPED_TRACE("key seed " + std::to_string(seed));
    std::mt19937 generator(seed);
    // The remainder is 0 to 63, so the key has 1 to 64 bytes and is never empty; decryptImage
    // refuses an empty key.
    ImageBytes key(1 + generator() % 64);
    for (std::uint8_t& b : key)
        b = static_cast<std::uint8_t>(generator());
    const FormContext withKey{Bytes(key)};

    for (const FormInfo& info : formTable) {
        for (std::size_t size : {k256, k512, m1}) {
            SCOPED_TRACE(std::string(info.name) + " of " + std::to_string(size / 1024) + " KB");
            // x is the image written and expected back. y, built from another number, lends its
            // halves to the checks that a merge with a foreign half does not give x.
            const ImageBytes x = acceptedImage(size, 7);
            const ImageBytes y = acceptedImage(size, 8);
            switch (info.step) {
                case FormStep::KickstartDisk: {
                    const std::optional<ImageBytes> disk = makeKickstartDisk(x);
                    // The expected answer depends on the size: a disk for 256 KB, none for 512 KB
                    // and 1 MB. The break after it keeps the larger sizes from reading an empty
                    // optional.
                    ASSERT_EQ(disk.has_value(), size == k256) << "only 256 KB fits a disk";
                    if (!disk) break;
                    EXPECT_EQ(disk->size(), kickstartDiskSize);
                    EXPECT_TRUE(ImageBytes(kickstartDiskImage(*disk)->begin(),
                                           kickstartDiskImage(*disk)->end()) == x);
                    EXPECT_TRUE(plainImages(recogniseForm(*disk, {})) ==
                                std::vector<ImageBytes>{x});
                    break;
                }
                case FormStep::Encrypted: {
                    const ImageBytes file = encryptImage(x, key);
                    EXPECT_TRUE(decryptImage(file, key) == x);
                    // This is the one form whose recognition is handed a key. The other cases pass
                    // an empty context.
                    EXPECT_TRUE(plainImages(recogniseForm(file, withKey)) ==
                                std::vector<ImageBytes>{x});
                    break;
                }
                case FormStep::ByteSwapped:
                    // Exchanging the two bytes of each pair is its own inverse, so the writer also
                    // serves as the decoder.
                    EXPECT_TRUE(byteSwap(byteSwap(x)) == x);
                    EXPECT_TRUE(plainImages(recogniseForm(byteSwap(x), {})) ==
                                std::vector<ImageBytes>{x});
                    break;
                case FormStep::Repeated:
                    // The copies double until the file would pass 4 MB: a 256 KB image is tried 2,
                    // 4, 8 and 16 times, a 1 MB image 2 and 4 times.
                    for (std::size_t times = 2; times * size <= 4 * m1; times *= 2) {
                        const RecognisedForm form = recogniseForm(repeatImage(x, times), {});
                        EXPECT_TRUE(plainImages(form) == std::vector<ImageBytes>{x});
                        EXPECT_EQ(form.repeatCount, times);
                    }
                    break;
                case FormStep::Combined:
                    for (const EpromChip& chip : epromChips) {
                        // n is the number of slots, and each slot must hold at least one image.
                        // For 512 KB images on a 2 MB chip, n is 2 and 4; at 8 the slot would be
                        // 256 KB and the loop ends.
                        for (std::size_t n = 2; n <= 8 && chip.size / n >= size; n *= 2) {
                            std::vector<ImageBytes> images;
                            // Even slots hold x and odd slots an image of their own, so four slots
                            // hold x, 21, x, 23. If all were alike, the file would just be one
                            // image repeated. The returning x also shows that equal images in
                            // separate slots are each reported.
                            for (std::size_t k = 0; k < n; ++k)
                                images.push_back(k % 2 == 0 ? x : ImageBytes(acceptedImage(size, 20 + k)));
                            // The spans point into the images, so the vector must not grow or go
                            // away while they are in use.
                            const std::vector<Bytes> spans(images.begin(), images.end());
                            for (bool swapped : {false, true}) {
                                SCOPED_TRACE(std::string(chip.name) + " with " + std::to_string(n) +
                                             (swapped ? " swapped" : ""));
                                Outcome<ImageBytes> file = makeEpromFile(spans, chip, swapped);
                                ASSERT_TRUE(file.succeeded()) << file.failureText();
                                EXPECT_EQ(file.value().size(), chip.size);
                                // An image smaller than its slot must still be reported once per
                                // slot, not once per copy. The swapped file has to give the same
                                // plain images without being told of the swap.
                                EXPECT_TRUE(plainImages(recogniseForm(file.value(), {})) == images);
                            }
                        }
                    }
                    break;
                case FormStep::HalvesExchanged:
                    EXPECT_TRUE(swapHalves(swapHalves(x)) == x);
                    // The exchange is undone at every size, but recognition of it is expected here
                    // for 1 MB images only.
                    if (size == m1) {
                        EXPECT_TRUE(plainImages(recogniseForm(swapHalves(x), {})) ==
                                    std::vector<ImageBytes>{x});
                    }
                    break;
                case FormStep::SplitHalf: {
                    const SplitPair pair = splitHiLo(x);
                    EXPECT_EQ(pair.hi.size(), size / 2);
                    EXPECT_TRUE(mergeHiLo(pair.hi, pair.lo) == x);
                    // Each half is recognised alone, without its partner, and must say which side
                    // it is.
                    EXPECT_EQ(recogniseForm(pair.hi, {}).half, SplitHalf::Hi);
                    EXPECT_EQ(recogniseForm(pair.lo, {}).half, SplitHalf::Lo);
                    // Halves of different images have matching sizes and can be merged, but the
                    // result must not be x. This shows that the merge above really depends on both
                    // halves.
                    EXPECT_TRUE(mergeHiLo(pair.hi, splitHiLo(y).lo) != x);
                    // Each half written as many times as fills a chip reads as that half.
                    for (const EpromChip& chip : epromChips) {
                        // A chip no larger than the half has no room for a second copy. A 1 MB
                        // image has halves of 512 KB, so the 512 KB chip is skipped and the 1 MB
                        // chip takes two copies.
                        if (chip.size <= pair.hi.size()) continue;
                        SCOPED_TRACE(chip.name);
                        const std::size_t times = chip.size / pair.hi.size();
                        const RecognisedForm hi = recogniseForm(repeatImage(pair.hi, times), {});
                        const RecognisedForm lo = recogniseForm(repeatImage(pair.lo, times), {});
                        EXPECT_EQ(hi.half, SplitHalf::Hi);
                        EXPECT_EQ(lo.half, SplitHalf::Lo);
                        EXPECT_EQ(hi.repeatCount, times);
                        // wholeSize is the size of the image both halves make together, not that
                        // of the file. A 256 KB half written eight times on a 2 MB chip still
                        // reports 512 KB.
                        EXPECT_EQ(hi.wholeSize, size);
                        // halfCopy uses the recognition of a file to take a single copy of the
                        // half from it. The two single copies must merge into x.
                        EXPECT_TRUE(mergeHiLo(halfCopy(repeatImage(pair.hi, times), hi),
                                              halfCopy(repeatImage(pair.lo, times), lo)) == x);
                    }
                    break;
                }
                case FormStep::EvenOddHalf: {
                    const EvenOddPair pair = splitEvenOdd(x);
                    EXPECT_EQ(pair.even.size(), size / 2);
                    EXPECT_TRUE(mergeEvenOdd(pair.even, pair.odd) == x);
                    const RecognisedForm even = recogniseForm(pair.even, {});
                    const RecognisedForm odd = recogniseForm(pair.odd, {});
                    EXPECT_EQ(even.half, SplitHalf::Even);
                    EXPECT_EQ(odd.half, SplitHalf::Odd);
                    // A bare half needs this one step and no other, so no repetition or byte swap
                    // may be reported with it.
                    EXPECT_EQ(even.steps, std::vector<FormStep>{FormStep::EvenOddHalf});
                    EXPECT_EQ(odd.wholeSize, size);
                    EXPECT_TRUE(mergeEvenOdd(pair.even, splitEvenOdd(y).odd) != x);
                    for (std::size_t times : {2u, 4u}) {
                        const ImageBytes file = repeatImage(pair.odd, times);
                        const RecognisedForm form = recogniseForm(file, {});
                        EXPECT_EQ(form.half, SplitHalf::Odd);
                        EXPECT_EQ(form.repeatCount, times);
                        // The even half is used as split and the odd half is cut from its repeated
                        // file, so the two sources need not have the same number of copies.
                        EXPECT_TRUE(mergeEvenOdd(pair.even, halfCopy(file, form)) == x);
                    }
                    break;
                }
                case FormStep::Cd32Order: {
                    const ImageBytes file = toCd32Order(x);
                    EXPECT_TRUE(fromCd32Order(file) == x);
                    // Below 1 MB only the way there and back is checked; the recognition checks
                    // that follow are for 1 MB images.
                    if (size != m1) break;
                    EXPECT_TRUE(plainImages(recogniseForm(file, {})) == std::vector<ImageBytes>{x});
                    for (const EpromChip& chip : epromChips) {
                        if (chip.size < m1) continue;
                        SCOPED_TRACE(chip.name);
                        const RecognisedForm form =
                            recogniseForm(repeatImage(file, chip.size / m1), {});
                        EXPECT_TRUE(plainImages(form) == std::vector<ImageBytes>{x});
                        EXPECT_TRUE(form.has(FormStep::Cd32Order));
                        // A file with a single copy reports a repeatCount of 0, not 1. A 1 MB chip
                        // therefore expects 0 and a 4 MB chip expects 4.
                        EXPECT_EQ(form.repeatCount, chip.size == m1 ? 0 : chip.size / m1);
                    }
                    break;
                }
            }
        }
    }
}

// Going there and back would also succeed if writer and decoder shared the same wrong order. These
// literal bytes pin the layout itself, on an image short enough to follow by eye.
TEST(FormWriters, TheBytesEachWriterPutsWhere) {
    const ImageBytes image{0x11, 0x14, 0x4E, 0xF9, 0x00, 0xF8, 0x00, 0xD2};
    EXPECT_EQ(byteSwap(image), (ImageBytes{0x14, 0x11, 0xF9, 0x4E, 0xF8, 0x00, 0xD2, 0x00}));
    EXPECT_EQ(byteSwap(ImageBytes{1, 2, 3}), (ImageBytes{2, 1, 3})) << "an odd last byte stays";
    // The split goes by 16-bit words: words 0 and 2 go to hi, words 1 and 3 to lo. The bytes
    // within a word keep their order.
    const SplitPair pair = splitHiLo(image);
    EXPECT_EQ(pair.hi, (ImageBytes{0x11, 0x14, 0x00, 0xF8}));
    EXPECT_EQ(pair.lo, (ImageBytes{0x4E, 0xF9, 0x00, 0xD2}));
    EXPECT_EQ(swapHalves(image), (ImageBytes{0x00, 0xF8, 0x00, 0xD2, 0x11, 0x14, 0x4E, 0xF9}));
    // This split goes by single bytes instead: offsets 0, 2, 4 and 6 go to even, offsets 1, 3, 5
    // and 7 to odd.
    const EvenOddPair bytes = splitEvenOdd(image);
    EXPECT_EQ(bytes.even, (ImageBytes{0x11, 0x4E, 0x00, 0x00}));
    EXPECT_EQ(bytes.odd, (ImageBytes{0x14, 0xF9, 0xF8, 0xD2}));
    // The hi words 11 14 and 00 F8, then the lo words 4E F9 and 00 D2, each byte-swapped.
    EXPECT_EQ(toCd32Order(image), (ImageBytes{0x14, 0x11, 0xF8, 0x00, 0xF9, 0x4E, 0xD2, 0x00}));
    EXPECT_EQ(repeatImage(ImageBytes{1, 2}, 3), (ImageBytes{1, 2, 1, 2, 1, 2}));
    const ImageBytes key{0xFF, 0x01};
    ImageBytes expected(encryptedHeader.begin(), encryptedHeader.end());
    // The header stands unchanged in front, then each byte is XORed with the key: 11^FF is EE,
    // 14^01 is 15, 4E^FF is B1, and so on through the six bytes.
    expected.insert(expected.end(), {0xEE, 0x15, 0xB1, 0xF8, 0xFF, 0xF9});
    EXPECT_EQ(encryptImage(ImageBytes(image.begin(), image.begin() + 6), key), expected)
        << "the key starts again from its first byte";
}

// The key is laid on byte i of the image as key[i % length], whatever its length: shorter and
// longer than a machine word, of odd length, and longer than the image's first pages.
TEST(FormWriters, TheKeyRepeatsFromItsStart) {
    // The seed is fixed, so image and keys are the same on every run.
    std::mt19937 generator(7);
    ImageBytes image(100003);
    for (std::uint8_t& b : image)
        b = static_cast<std::uint8_t>(generator());
    // With 99999 bytes the key starts again just for the last four bytes of the image. With 200000
    // bytes it never does, and its tail stays unused.
    for (std::size_t length : {1u, 2u, 3u, 7u, 8u, 9u, 64u, 4096u, 4097u, 99999u, 200000u}) {
        SCOPED_TRACE("key of " + std::to_string(length) + " bytes");
        ImageBytes key(length);
        for (std::uint8_t& b : key)
            b = static_cast<std::uint8_t>(generator());
        const ImageBytes file = encryptImage(image, key);
        // This must hold before the loop, which indexes the file up to the header's size plus the
        // image's.
        ASSERT_EQ(file.size(), image.size() + encryptedHeader.size());
        // Mismatches are counted so that a wrong key position gives one failure per length instead
        // of up to 100003.
        std::size_t wrong = 0;
        for (std::size_t i = 0; i < image.size(); ++i) {
            if (file[encryptedHeader.size() + i] != (image[i] ^ key[i % length])) ++wrong;
        }
        EXPECT_EQ(wrong, 0u);
    }
}

TEST(FormWriters, WhatDoesNotFitIsRefusedWithAReason) {
    const ImageBytes a(k256, 1);
    const ImageBytes b(k512, 2);
    const ImageBytes odd(100000, 3);
    // The images are views of a, b and odd, which must outlive the cases. size is that of the
    // whole chip, which the number of images divides into slots.
    struct Case {
        const char* what;
        std::vector<Bytes> images;
        std::size_t size;
        std::string text;
    };
    // Images are numbered from 1, and sizes in the text are rounded down to whole KB: 100000 bytes
    // read as 97 KB. That image is smaller than its 512 KB slot but is refused because 524288 is
    // not a multiple of 100000.
    const Case cases[] = {
        {"nothing", {}, k512, "no image to write"},
        {"three images", {a, a, a}, m1, "3 images cannot share a chip: give 1, 2, 4 or 8"},
        {"too large", {b, b}, k512, "image 1 (512 KB) does not fit a slot of 256 KB"},
        {"mixed where the slot is small",
         {a, b},
         k512,
         "image 2 (512 KB) does not fit a slot of 256 KB"},
        {"no whole number of copies", {odd}, k512, "image 1 (97 KB) does not fit a slot of 512 KB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Outcome<ImageBytes> file = combineSlots(c.images, c.size);
        ASSERT_FALSE(file.succeeded());
        EXPECT_EQ(file.failureText(), c.text);
    }
    // Parentheses make a block of that many zero bytes, while braces list the bytes. Hi and lo
    // halves are refused when their lengths differ, and also when they are equal but odd, since 3
    // bytes are no whole number of 16-bit words.
    EXPECT_FALSE(mergeHiLo(ImageBytes(4), ImageBytes(6)).has_value());
    EXPECT_FALSE(mergeHiLo(ImageBytes(3), ImageBytes(3)).has_value());
    EXPECT_FALSE(mergeEvenOdd(ImageBytes(4), ImageBytes(3)).has_value());
    // The order pairs each hi word with a lo word, so a file comes in units of four bytes, and 6
    // is not a multiple of that.
    EXPECT_FALSE(fromCd32Order(ImageBytes(6)).has_value());
    EXPECT_FALSE(decryptImage(ImageBytes(20), ImageBytes{1}).has_value());
    // The file is properly encrypted here; the empty key alone is the reason for the refusal.
    EXPECT_FALSE(decryptImage(encryptImage(a, ImageBytes{1}), {}).has_value());
}

// The writers and decoders that fill a block the caller keeps give the bytes the others return,
// also when the block last held a larger file of other bytes.
TEST(FormWriters, AKeptBlockGetsTheSameBytesAsANewOne) {
    const ImageBytes x = acceptedImage(k256, 7);
    const ImageBytes key{0x5A, 0x01, 0xC3};
    // Gives a block of 2097155 bytes, all A5, far larger than the 256 KB image. The comparisons
    // include the length, so a call that leaves the old size or skips a byte is noticed.
    const auto used = [] { return ImageBytes(2 * m1 + 3, 0xA5); };
    ImageBytes block = used();

    byteSwapInto(x, block);
    EXPECT_TRUE(block == byteSwap(x));
    // The block is filled afresh before each call. Otherwise it would already have a fitting size,
    // or even the right bytes, from the call before.
    block = used();
    swapHalvesInto(x, block);
    EXPECT_TRUE(block == swapHalves(x));
    block = used();
    toCd32OrderInto(x, block);
    EXPECT_TRUE(block == toCd32Order(x));
    const ImageBytes cd32 = toCd32Order(x);
    block = used();
    ASSERT_TRUE(fromCd32OrderInto(cd32, block));
    EXPECT_TRUE(block == x);
    block = used();
    encryptImageInto(x, key, block);
    EXPECT_TRUE(block == encryptImage(x, key));
    const ImageBytes encrypted = encryptImage(x, key);
    block = used();
    ASSERT_TRUE(decryptImageInto(encrypted, key, block));
    EXPECT_TRUE(block == x);
    block = used();
    repeatImageInto(x, 3, block);
    EXPECT_TRUE(block == repeatImage(x, 3));
    block = used();
    ASSERT_TRUE(makeKickstartDiskInto(x, block));
    EXPECT_TRUE(block == *makeKickstartDisk(x)) << "the rest of the disk is empty again";
    const Bytes two[] = {x, x};
    block = used();
    // The optional returned here carries the failure, so no value means success, the opposite of
    // the calls asserted true around it. Two 256 KB images on 1 MB get slots of 512 KB, so each is
    // written twice.
    ASSERT_FALSE(combineSlotsInto(two, m1, block).has_value());
    EXPECT_TRUE(block == combineSlots(two, m1).value());

    // Both members start out used, since each half must be resized and overwritten on its own.
    SplitPair pair{used(), used()};
    splitHiLoInto(x, pair);
    const SplitPair hiLo = splitHiLo(x);
    EXPECT_TRUE(pair.hi == hiLo.hi && pair.lo == hiLo.lo);
    block = used();
    ASSERT_TRUE(mergeHiLoInto(hiLo.hi, hiLo.lo, block));
    EXPECT_TRUE(block == x);
    EvenOddPair bytes{used(), used()};
    splitEvenOddInto(x, bytes);
    const EvenOddPair evenOdd = splitEvenOdd(x);
    EXPECT_TRUE(bytes.even == evenOdd.even && bytes.odd == evenOdd.odd);
    block = used();
    ASSERT_TRUE(mergeEvenOddInto(evenOdd.even, evenOdd.odd, block));
    EXPECT_TRUE(block == x);
}

// The recognition reads a decoding byte by byte before it builds it: each byte so read is the one
// the decoder puts there.
TEST(FormWriters, ADecodedByteReadAloneIsTheDecodersByte) {
    std::mt19937 generator(11);
    ImageBytes file(encryptedHeader.begin(), encryptedHeader.end());
    for (int k = 0; k < 4096 + 7; ++k)
        file.push_back(static_cast<std::uint8_t>(generator()));
    // The view is taken after the last push_back, because a growing vector may move its bytes and
    // leave the view dangling.
    const Bytes body = Bytes(file).subspan(encryptedHeader.size());
    const ImageBytes key{0x10, 0x20, 0x30, 0x40, 0x50};
    const ImageBytes decrypted = *decryptImage(file, key);
    const ImageBytes swapped = byteSwap(body);
    // The body has 4103 bytes, which is not a multiple of four, so the CD32 order is checked on
    // the first 4096 alone. That length is also what allows the result below to be read without a
    // test.
    const Bytes whole = body.first(4096);
    const ImageBytes cd32 = *fromCd32Order(whole);
    std::size_t wrong = 0;
    for (std::size_t i = 0; i < body.size(); ++i) {
        // decryptedByte takes the whole file, header included, but i counts from the first byte
        // after the header. The other two functions return a position within the data: for the
        // swap, byte 0 comes from 1, byte 1 from 0, and byte 4102 from itself.
        if (decryptedByte(file, key, i) != decrypted[i]) ++wrong;
        if (body[byteSwapSource(i, body.size())] != swapped[i]) ++wrong;
        // The length test comes first because i runs past the 4096 bytes that whole and cd32 hold.
        if (i < whole.size() && whole[cd32FileOffset(i, whole.size())] != cd32[i]) ++wrong;
    }
    EXPECT_EQ(wrong, 0u) << "of " << body.size() << " bytes (an odd length: the last one stays)";
}

TEST(FormWriters, ChipsByName) {
    // The lower-case name finds the same chip, so case does not matter. The assertion also guards
    // the lookup below, which reads the size without a test.
    ASSERT_TRUE(findEpromChip("27c800"));
    EXPECT_EQ(findEpromChip("27C800")->size, m1);
    EXPECT_EQ(findEpromChip("27C400")->size, k512);
    EXPECT_EQ(findEpromChip("27C160")->size, 2 * m1);
    EXPECT_EQ(findEpromChip("27C322")->size, 4 * m1);
    // A name must match in full: 27C400 followed by one more digit is not taken for the 27C400.
    EXPECT_FALSE(findEpromChip("27C4000"));
    EXPECT_FALSE(findEpromChip(""));
}

}  // namespace
}  // namespace vindle
