// SPDX-License-Identifier: MIT
#include "forms/recognise.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "forms/byte_swap.h"
#include "forms/cd32_order.h"
#include "forms/combined.h"
#include "forms/encrypted.h"
#include "forms/even_odd.h"
#include "forms/halves.h"
#include "forms/kickstart_disk.h"
#include "forms/repeated.h"
#include "forms/split.h"
#include "tests/support/catalogue_keys.h"
#include "tests/support/image_builder.h"

namespace vindle {
namespace {

using testing::acceptedImage;
using testing::ChecksumFix;
using testing::ImageBuilder;

// Sizes in bytes of the plain images used below. Larger files are built as multiples of them: 2 *
// m1 for the 27C160 and 4 * m1, or 0x400000, for the 27C322.
constexpr std::size_t k256 = 0x40000;
constexpr std::size_t k512 = 0x80000;
constexpr std::size_t m1 = 0x100000;

// The standard fixes the output of mt19937, so the same size and seed give the same bytes on each
// platform and a printed seed is enough to repeat a failing run. Each byte takes one draw and
// keeps its low eight bits.
ImageBytes randomBytes(std::size_t size, unsigned seed) {
    std::mt19937 generator(seed);
    ImageBytes bytes(size);
    for (std::uint8_t& b : bytes)
        b = static_cast<std::uint8_t>(generator());
    return bytes;
}

// A key of random length and bytes, different on every run; the seed is printed when a case fails.
struct RandomKey {
    // seed has to be declared before bytes: members are initialised in declaration order, and the
    // initialiser of bytes reads seed.
    unsigned seed = std::random_device{}();
    // The length runs from 1 to 200, so the key is never empty. A seed of 1234 gives 1234 % 200 =
    // 34 and thus 35 bytes.
    ImageBytes bytes = randomBytes(1 + seed % 200, seed);
};

// Lays the parts end to end without checking their sizes or contents, which is what the near
// misses need: a file that looks like a repetition or a switcher but differs in one byte.
ImageBytes concat(std::initializer_list<Bytes> parts) {
    ImageBytes bytes;
    for (Bytes part : parts)
        bytes.insert(bytes.end(), part.begin(), part.end());
    return bytes;
}

// Throws when combineSlots refuses the images, so a mistake in building a row stops the test with
// the reason instead of handing an unusable file to the recogniser.
ImageBytes combined(std::initializer_list<Bytes> images, std::size_t size) {
    const std::vector<Bytes> list(images);
    Outcome<ImageBytes> file = combineSlots(list, size);
    if (!file.succeeded()) throw std::runtime_error(file.failureText());
    return std::move(file).value();
}

// Takes the image by value, so the caller's copy stays intact for use as the expected image. XOR
// with 0x40 flips one bit and therefore changes the byte whatever it held; offset must lie inside
// the image.
ImageBytes withByteChanged(ImageBytes bytes, std::size_t offset) {
    bytes[offset] ^= 0x40;
    return bytes;
}

// The defaults describe one plain image found at offset 0, so a row names just what differs. The
// test reads offsets once per image and, for a combined file, compares the whole list with the
// slot offsets; a row that lists images needs at least as many offsets.
struct Expected {
    FormStatus status = FormStatus::Recognised;
    std::vector<FormStep> steps;
    std::vector<ImageBytes> images;  // the plain images, in order
    std::vector<std::size_t> offsets = {0};
    std::size_t repeatCount = 0;
    std::optional<SplitHalf> half;
    std::size_t wholeSize = 0;
};

// One file to recognise and what must come out. An absent key means that the context is passed
// without one, which is a different case from a key that does not fit.
struct Row {
    std::string what;
    ImageBytes file;
    std::optional<ImageBytes> key;
    Expected expected;
};

using S = FormStep;

// The shape of the free 1 MB ROMs: an extension ROM mapped at 0xE00000 in the lower half, a
// Kickstart outside the catalogue in the upper half, each summing right on its own, and an ID string
// the analysis does not take (so that the forms are asked).
ImageBytes extendedRom() {
    // The long at 4 points 0xD2 bytes past 0xE00000 and the one at k512 + 4 points 0xD2 bytes past
    // 0xF80000, so each half carries an address in its own range. The at call between the two
    // modules puts exec.library into the upper half.
    ImageBuilder builder(m1);
    builder.bytes(k512, {0x11, 0x14, 0x4E, 0xF9})
        .bytes(k512 + 8, {0x00, 0x00, 0xFF, 0xFF})
        .key({0x00, 0x33, 0x00, 0x01, 0x00, 0x33, 0x00, 0x01})
        .be32(4, 0xE000D2)
        .be32(k512 + 4, 0xF800D2)
        .module({.name = "extension.library", .idString = "extension 1.1 (20.12.2026)"})
        .at(k512 + 0x100)
        .module({.name = "exec.library", .idString = "exec 51.1 (20.12.2026)\x01"})
        .sumHalves();
    return builder.build();
}

// The plain images come from fixed seeds, while the key and the junk bytes follow the key's seed.
// The rows hold their own copies of the files, so they stay valid after the local images are gone.
std::vector<Row> formRows(const RandomKey& key) {
    const ImageBytes a256 = acceptedImage(k256, 1);
    const ImageBytes b256 = acceptedImage(k256, 2);
    const ImageBytes c256 = acceptedImage(k256, 3);
    const ImageBytes d256 = acceptedImage(k256, 4);
    const ImageBytes a512 = acceptedImage(k512, 1);
    const ImageBytes b512 = acceptedImage(k512, 2);
    const ImageBytes a1m = acceptedImage(m1, 1);
    // The bad images keep enough modules for the analysis to accept them and fail in their sum
    // alone. They show that a wrong sum does not by itself hide a form.
    const ImageBytes bad512 = ImageBuilder().modules(43).checksum(ChecksumFix::Wrong).build();
    const ImageBytes bad256 = ImageBuilder(k256)
                                  .key(testing::catalogueKeys[kick1_2_33_166])
                                  .modules(23)
                                  .checksum(ChecksumFix::Wrong)
                                  .build();
    ImageBytes bad1m = a1m;
    // The changed byte has to lie in the upper half, because that is the part summed for these 1
    // MB images. The same change below 0x80000 would leave the verdict right.
    bad1m[0xFFF00] ^= 1;
    // A release without a ROM checksum: a changed byte leaves its verdict NONE.
    const ImageBytes none256 =
        ImageBuilder(k256).key(testing::catalogueKeys[cdtvExtended1_0_34_1001]).base(0xF00000).modules(12).build();
    const ImageBytes patchedMark = ImageBuilder(k256)
                                       .key(testing::catalogueKeys[kick1_2_33_180])
                                       .mark({0xA1, 0xE5, 0xD6, 0xDA})
                                       .be32(4, 0xFC00D2)
                                       .modules(23)
                                       .build();
    const ImageBytes uncatalogued =
        ImageBuilder().key({0x00, 0x77, 0x00, 0x01, 0x00, 0x77, 0x00, 0x02}).be32(4, 0xF800D2).build();
    // Drawn from the next seed, so it is another byte stream than the right key. At the largest
    // seed the unsigned addition wraps to 0, which still gives a different seed.
    const ImageBytes otherKey = randomBytes(16, key.seed + 1);
    std::vector<Row> rows;
    // Each form here is tried at 256 KB, 512 KB and 1 MB, because a half's size alone is
    // ambiguous: a 256 KB file may be a whole image or half of a 512 KB one.
    for (const ImageBytes* image : {&a256, &a512, &a1m}) {
        const std::string size = std::to_string(image->size() / 1024) + " KB";
        rows.push_back({"byte-swapped " + size,
                        byteSwap(*image),
                        {},
                        {.steps = {S::ByteSwapped}, .images = {*image}}});
        rows.push_back({"encrypted " + size,
                        encryptImage(*image, key.bytes),
                        key.bytes,
                        {.steps = {S::Encrypted}, .images = {*image}}});
        // Steps are expected in the order in which they are undone, from the outside in. The image
        // was swapped first and encrypted last, so decryption comes first in the list.
        rows.push_back({"encrypted byte-swapped " + size,
                        encryptImage(byteSwap(*image), key.bytes),
                        key.bytes,
                        {.steps = {S::Encrypted, S::ByteSwapped}, .images = {*image}}});
        // A half on its own cannot give back the image, so these rows expect no images, just which
        // half it is and the size of the whole: a 128 KB half reports 256 KB.
        const SplitPair pair = splitHiLo(*image);
        rows.push_back({"hi half of " + size,
                        pair.hi,
                        {},
                        {.status = FormStatus::HalfOnly,
                         .steps = {S::SplitHalf},
                         .offsets = {},
                         .half = SplitHalf::Hi,
                         .wholeSize = image->size()}});
        rows.push_back({"lo half of " + size,
                        pair.lo,
                        {},
                        {.status = FormStatus::HalfOnly,
                         .steps = {S::SplitHalf},
                         .offsets = {},
                         .half = SplitHalf::Lo,
                         .wholeSize = image->size()}});
        rows.push_back({"byte-swapped hi half of " + size,
                        byteSwap(pair.hi),
                        {},
                        {.status = FormStatus::HalfOnly,
                         .steps = {S::ByteSwapped, S::SplitHalf},
                         .offsets = {},
                         .half = SplitHalf::Hi,
                         .wholeSize = image->size()}});
        // This split goes by single bytes where splitHiLo goes by 16-bit words, so the halves have
        // the same sizes as above and must be told apart by their contents.
        const EvenOddPair bytes = splitEvenOdd(*image);
        rows.push_back({"even half of " + size,
                        bytes.even,
                        {},
                        {.status = FormStatus::HalfOnly,
                         .steps = {S::EvenOddHalf},
                         .offsets = {},
                         .half = SplitHalf::Even,
                         .wholeSize = image->size()}});
        rows.push_back({"odd half of " + size,
                        bytes.odd,
                        {},
                        {.status = FormStatus::HalfOnly,
                         .steps = {S::EvenOddHalf},
                         .offsets = {},
                         .half = SplitHalf::Odd,
                         .wholeSize = image->size()}});
        // For the 256 KB image the lo half has 128 KB and the doubled file 256 KB, the size of a
        // plain image. The repetition has to be undone before the half can be named with the right
        // whole size.
        rows.push_back({"lo half of " + size + " twice, filling its chip",
                        repeatImage(pair.lo, 2),
                        {},
                        {.status = FormStatus::HalfOnly,
                         .steps = {S::Repeated, S::SplitHalf},
                         .offsets = {},
                         .repeatCount = 2,
                         .half = SplitHalf::Lo,
                         .wholeSize = image->size()}});
        // The count depends on the image: halves of 0x20000, 0x40000 and 0x80000 bytes fill the
        // 0x400000 bytes of the chip 32, 16 and 8 times.
        rows.push_back({"hi half of " + size + " on a 27C322",
                        repeatImage(pair.hi, 0x400000 / pair.hi.size()),
                        {},
                        {.status = FormStatus::HalfOnly,
                         .steps = {S::Repeated, S::SplitHalf},
                         .offsets = {},
                         .repeatCount = 0x400000 / pair.hi.size(),
                         .half = SplitHalf::Hi,
                         .wholeSize = image->size()}});
        // The change makes the copies unequal, so the repetition may not be undone. Two 128 KB
        // copies then form a 256 KB file that begins like the hi half of a 512 KB image, and that
        // is the expected answer.
        rows.push_back({"hi half of " + size + " twice, a byte changed in the second copy",
                        concat({pair.hi, withByteChanged(pair.hi, 0x1000)}),
                        {},
                        // Taken whole, the first bytes are still those of a hi half, of an image
                        // twice the size: only the 512 KB halves of a 1 MB image have no larger
                        // image to belong to.
                        image->size() == m1
                            ? Expected{.status = FormStatus::NotRecognised, .offsets = {}}
                            : Expected{.status = FormStatus::HalfOnly,
                                       .steps = {S::SplitHalf},
                                       .offsets = {},
                                       .half = SplitHalf::Hi,
                                       .wholeSize = 2 * image->size()}});
        // The header in front of the encrypted bytes is readable without the key, so the file can
        // be named as encrypted even though nothing inside it can be shown.
        rows.push_back({"encrypted without its key " + size,
                        encryptImage(*image, key.bytes),
                        {},
                        {.status = FormStatus::NeedsKey, .steps = {S::Encrypted}, .offsets = {}}});
        rows.push_back(
            {"encrypted with another key " + size,
             encryptImage(*image, key.bytes),
             otherKey,
             {.status = FormStatus::KeyDoesNotFit, .steps = {S::Encrypted}, .offsets = {}}});
    }
    // A repeated image is expected once, at offset 0, with the number of copies in repeatCount;
    // the further copies do not appear as images or as slots.
    const auto repeated = [](const ImageBytes& image, std::size_t times) {
        return Expected{.steps = {S::Repeated}, .images = {image}, .repeatCount = times};
    };
    rows.push_back({"256 KB twice", repeatImage(a256, 2), {}, repeated(a256, 2)});
    rows.push_back({"256 KB four times", repeatImage(a256, 4), {}, repeated(a256, 4)});
    rows.push_back({"512 KB twice", repeatImage(a512, 2), {}, repeated(a512, 2)});
    rows.push_back({"256 KB on a 27C322", repeatImage(a256, 16), {}, repeated(a256, 16)});
    rows.push_back({"BAD 512 KB twice", repeatImage(bad512, 2), {}, repeated(bad512, 2)});
    // Swapping a repeated file gives the same bytes as repeating a swapped image, since the image
    // has an even size. The bytes cannot tell the order, so the row pins the one reported: swap
    // first, then repetition.
    rows.push_back({"byte-swapped 256 KB twice",
                    byteSwap(repeatImage(a256, 2)),
                    {},
                    {.steps = {S::ByteSwapped, S::Repeated}, .images = {a256}, .repeatCount = 2}});
    rows.push_back({"encrypted 256 KB four times",
                    encryptImage(repeatImage(a256, 4), key.bytes),
                    key.bytes,
                    {.steps = {S::Encrypted, S::Repeated}, .images = {a256}, .repeatCount = 4}});

    rows.push_back({"two 256 KB on a 27C400",
                    combined({a256, b256}, k512),
                    {},
                    {.steps = {S::Combined}, .images = {a256, b256}, .offsets = {0, k256}}});
    rows.push_back({"two 512 KB on a 27C800",
                    combined({a512, b512}, m1),
                    {},
                    {.steps = {S::Combined}, .images = {a512, b512}, .offsets = {0, k512}}});
    // Each image fills its 512 KB slot twice, yet it is listed once, at the start of its slot: 0
    // and 0x80000. The copies inside a slot belong to the combined form, so repeatCount stays 0.
    rows.push_back({"two 256 KB on a 27C800, each twice",
                    combined({a256, b256}, m1),
                    {},
                    {.steps = {S::Combined}, .images = {a256, b256}, .offsets = {0, k512}}});
    rows.push_back({"four 256 KB on a 27C800",
                    combined({a256, b256, c256, d256}, m1),
                    {},
                    {.steps = {S::Combined},
                     .images = {a256, b256, c256, d256},
                     .offsets = {0, k256, 2 * k256, 3 * k256}}});
    // The second image starts at 0x80000 and not straight after the first at 0x40000: slots are
    // equal in size and the larger image sets that size.
    rows.push_back({"256 KB and 512 KB on a 27C800",
                    combined({a256, a512}, m1),
                    {},
                    {.steps = {S::Combined}, .images = {a256, a512}, .offsets = {0, k512}}});
    // The 1 MB image sets the slot size here, so the 512 KB image is expected at 0x100000.
    rows.push_back({"1 MB and 512 KB on a 27C160",
                    combined({a1m, a512}, 2 * m1),
                    {},
                    {.steps = {S::Combined}, .images = {a1m, a512}, .offsets = {0, m1}}});
    {
        // eight holds views while images owns the bytes, so images must stay alive and unchanged
        // until makeEpromFile has returned. The last offset is 7 * 0x80000 = 0x380000, which fills
        // the 4 MB chip exactly.
        std::vector<Bytes> eight;
        std::vector<ImageBytes> images;
        std::vector<std::size_t> offsets;
        for (unsigned k = 0; k < 8; ++k) {
            images.push_back(acceptedImage(k512, 10 + k));
            offsets.push_back(k * k512);
        }
        for (const ImageBytes& image : images)
            eight.emplace_back(image);
        rows.push_back(
            {"eight 512 KB on a 27C322 byte-swapped",
             std::move(makeEpromFile(eight, epromChips[3], true)).value(),
             {},
             {.steps = {S::ByteSwapped, S::Combined}, .images = images, .offsets = offsets}});
    }
    rows.push_back(
        {"byte-swapped two 256 KB on a 27C400",
         byteSwap(combined({a256, b256}, k512)),
         {},
         {.steps = {S::ByteSwapped, S::Combined}, .images = {a256, b256}, .offsets = {0, k256}}});
    rows.push_back({"1 MB in the CD32 chip's order",
                    toCd32Order(a1m),
                    {},
                    {.steps = {S::Cd32Order}, .images = {a1m}}});
    // Four copies of the 1 MB file make 4 MB. The repetition is undone first, because the chip's
    // order applies to one 1 MB copy and not to the file as a whole.
    rows.push_back({"1 MB in the CD32 chip's order on a 27C322",
                    repeatImage(toCd32Order(a1m), 4),
                    {},
                    {.steps = {S::Repeated, S::Cd32Order}, .images = {a1m}, .repeatCount = 4}});
    rows.push_back({"1 MB with its halves exchanged",
                    swapHalves(a1m),
                    {},
                    {.steps = {S::HalvesExchanged}, .images = {a1m}}});
    rows.push_back({"BAD 1 MB with its halves exchanged",
                    swapHalves(bad1m),
                    {},
                    {.steps = {S::HalvesExchanged}, .images = {bad1m}}});
    // A slot with a wrong sum still counts as a slot. Compare the doubled images further down,
    // where the second slot differs from the first in a single byte and nothing may be claimed.
    rows.push_back({"256 KB and a BAD 256 KB on a 27C400",
                    combined({a256, bad256}, k512),
                    {},
                    {.steps = {S::Combined}, .images = {a256, bad256}, .offsets = {0, k256}}});
    // Halves named by their header words: a patched release's mark, a ROM outside the catalogue.
    rows.push_back({"hi half of a 256 KB image with a patched mark",
                    splitHiLo(patchedMark).hi,
                    {},
                    {.status = FormStatus::HalfOnly,
                     .steps = {S::SplitHalf},
                     .offsets = {},
                     .half = SplitHalf::Hi,
                     .wholeSize = k256}});
    rows.push_back({"lo half of a 512 KB image outside the catalogue",
                    splitHiLo(uncatalogued).lo,
                    {},
                    {.status = FormStatus::HalfOnly,
                     .steps = {S::SplitHalf},
                     .offsets = {},
                     .half = SplitHalf::Lo,
                     .wholeSize = k512}});

    // The image starts 512 bytes into the disk file, after the block that holds the mark, and that
    // offset is reported with the image although this is not a combined file.
    rows.push_back({"Kickstart disk",
                    *makeKickstartDisk(a256),
                    {},
                    {.steps = {S::KickstartDisk}, .images = {a256}, .offsets = {512}}});
    // The mark, the size and an image the analysis can read are enough: the changed byte spoils
    // the sum, but the disk is still recognised and the image comes out with the change in it.
    rows.push_back({"Kickstart disk of a BAD image",
                    *makeKickstartDisk(withByteChanged(a256, 0x30000)),
                    {},
                    {.steps = {S::KickstartDisk},
                     .images = {withByteChanged(a256, 0x30000)},
                     .offsets = {512}}});

    // Near misses: nothing is claimed.
    const Expected nothing{.status = FormStatus::NotRecognised, .offsets = {}};
    {
        // One buffer serves both rows, since each push_back stores a copy of its current state.
        // The extra byte must be removed before the mark is spoilt, or the second row would fail
        // for its size and no longer test the mark.
        ImageBytes disk = *makeKickstartDisk(a256);
        disk.push_back(0);
        rows.push_back({"KICK with a wrong size", disk, {}, nothing});
        disk.pop_back();
        disk[3] = 'X';
        rows.push_back({"a disk of the size without KICK", disk, {}, nothing});
        // Mark and size are both right here and the contents are noise, so these two signs must
        // not suffice.
        ImageBytes junk = randomBytes(kickstartDiskSize, key.seed);
        std::copy(kickstartDiskMark.begin(), kickstartDiskMark.end(), junk.begin());
        rows.push_back({"KICK and random bytes", junk, {}, nothing});
    }
    // The header overwrites the first 11 bytes, leaving exactly 512 KB behind it. That is a
    // possible image size, so the file counts as encrypted and the key is blamed.
    ImageBytes headed = randomBytes(k512 + 11, key.seed);
    std::copy(encryptedHeader.begin(), encryptedHeader.end(), headed.begin());
    // Behind the header remain 5000 - 11 = 4989 bytes, which is no image size. The file is then
    // not claimed as encrypted at all, even with a key at hand.
    ImageBytes headedOdd = randomBytes(5000, key.seed);
    std::copy(encryptedHeader.begin(), encryptedHeader.end(), headedOdd.begin());
    rows.push_back({"random bytes after AMIROMTYPE1", headedOdd, key.bytes, nothing});
    rows.push_back({"random 512 KB after AMIROMTYPE1, with a key",
                    headed,
                    key.bytes,
                    {.status = FormStatus::KeyDoesNotFit, .steps = {S::Encrypted}, .offsets = {}}});
    rows.push_back({"random 512 KB", randomBytes(k512, key.seed), {}, nothing});
    rows.push_back({"random 4 MB", randomBytes(4 * m1, key.seed), {}, nothing});
    // The first copy is a good image by itself, and the changed byte sits at 0x70000 in the file.
    // Neither a repetition nor a switcher of two images may be reported, since one copy is
    // damaged.
    rows.push_back({"256 KB doubled, a byte changed in the second copy",
                    concat({a256, withByteChanged(a256, 0x30000)}),
                    {},
                    nothing});
    rows.push_back({"512 KB doubled, a byte changed in a module's name",
                    concat({withByteChanged(a512, 0x11A), a512}),
                    {},
                    nothing});
    // The byte is changed before the swap, so undoing the swap leads to an unequal pair. The swap
    // must not be reported when what follows it fails.
    rows.push_back({"byte-swapped 512 KB doubled, a byte changed",
                    byteSwap(concat({a512, withByteChanged(a512, 0x7000)})),
                    {},
                    nothing});
    // Each half is genuine, but they come from different images. Joining them gives a file of the
    // right size whose words do not belong together.
    const SplitPair pa = splitHiLo(a512);
    const SplitPair pb = splitHiLo(b512);
    rows.push_back(
        {"hi of one image and lo of another, joined", *mergeHiLo(pa.hi, pb.lo), {}, nothing});
    // No sum can expose the damage here, as either copy passes the analysis with verdict NONE.
    // Comparing the copies is the remaining way to notice it.
    rows.push_back({"256 KB without a ROM checksum doubled, a byte changed in one copy",
                    concat({none256, withByteChanged(none256, 0x10000)}),
                    {},
                    nothing});
    // The damaged copy is the third, at file offset 0x90000, so the first two copies are equal
    // while the last two are not. Checking just the first pair would miss it.
    rows.push_back({"256 KB without a ROM checksum four times, a byte changed in one copy",
                    concat({none256, none256, withByteChanged(none256, 0x10000), none256}),
                    {},
                    nothing});
    // Three of the four copies agree, but no majority is taken: a repetition needs equal copies
    // throughout.
    rows.push_back({"512 KB four times, a byte changed in the first copy",
                    concat({withByteChanged(a512, 0x7000), a512, a512, a512}),
                    {},
                    nothing});
    rows.push_back({"512 KB eight times, a byte changed in the first copy",
                    concat({withByteChanged(a512, 0x7000), a512, a512, a512, a512, a512, a512,
                            a512}),
                    {},
                    nothing});
    // Both halves sum right on their own, which makes the file resemble two combined images or
    // exchanged halves. It is one ROM as it stands, so no form may be read into it.
    rows.push_back({"a 1 MB ROM of an extension ROM and a Kickstart the analysis refuses",
                    extendedRom(),
                    {},
                    nothing});
    const EvenOddPair ea = splitEvenOdd(a512);
    const EvenOddPair eb = splitEvenOdd(b512);
    rows.push_back(
        {"even of one image and odd of another, joined", *mergeEvenOdd(ea.even, eb.odd), {}, nothing});
    // The temporaries behind both views live until the end of the whole push_back statement, so
    // concat still reads valid bytes. Keeping such a view in a variable would leave it dangling.
    rows.push_back({"the CD32 order of one image's hi words and another's lo words",
                    concat({Bytes(toCd32Order(a1m)).first(k512),
                            Bytes(toCd32Order(swapHalves(a1m))).subspan(k512)}),
                    {},
                    nothing});
    rows.push_back({"a CD32 order file twice, a byte changed in the second copy",
                    concat({toCd32Order(a1m), withByteChanged(toCd32Order(a1m), 0x9000)}),
                    {},
                    nothing});
    // The file is already plain, so there is no step to undo. That the analysis refuses it is no
    // reason to invent a form.
    rows.push_back({"a refused plain image", ImageBuilder().modules(42).build(), {}, nothing});
    // Exchanging the halves would put a good Kickstart in front and the junk behind it, so one
    // good half must not be enough to claim an exchange.
    rows.push_back({"a 512 KB Kickstart and junk exchanged",
                    concat({randomBytes(k512, 9), a512}),
                    {},
                    nothing});
    return rows;
}

TEST(RecogniseForm, TableOfFormsAndNearMisses) {
    const RandomKey key;
    SCOPED_TRACE("key seed " + std::to_string(key.seed));
    // The vector returned by formRows lives for the whole loop, which the key view stored in the
    // context relies on.
    for (const Row& row : formRows(key)) {
        SCOPED_TRACE(row.what);
        FormContext context;
        if (row.key) context.key = Bytes(*row.key);
        const RecognisedForm form = recogniseForm(row.file, context);
        const Expected& e = row.expected;
        EXPECT_EQ(form.status, e.status);
        EXPECT_EQ(form.steps, e.steps);
        // Stops here on a mismatch, because the loop below indexes both lists by the expected
        // count.
        ASSERT_EQ(form.images.size(), e.images.size());
        for (std::size_t k = 0; k < e.images.size(); ++k) {
            EXPECT_TRUE(form.images[k].bytes == e.images[k]) << "image " << k;
            EXPECT_EQ(form.images[k].offset, e.offsets[k]) << "image " << k;
            // The expected image is analysed directly and compared with the outcome kept in the
            // form, so undoing a form must lead to the same result, a refusal included, as opening
            // the plain image.
            const AnalysisOutcome direct = analyseImageBytes(e.images[k]);
            ASSERT_EQ(form.images[k].outcome.succeeded(), direct.succeeded());
            if (direct.succeeded()) {
                EXPECT_EQ(form.images[k].outcome.value().summaryText, direct.value().summaryText);
            }
        }
        // Slot offsets belong to combined files alone. A Kickstart disk has an image at 512 and
        // still an empty slot list.
        if (form.has(FormStep::Combined)) {
            EXPECT_EQ(form.slotOffsets, e.offsets);
        } else {
            EXPECT_TRUE(form.slotOffsets.empty());
        }
        EXPECT_EQ(form.repeatCount, e.repeatCount);
        EXPECT_EQ(form.half, e.half);
        EXPECT_EQ(form.wholeSize, e.wholeSize);
        // Steps tried on the way must be dropped when nothing is recognised. A missing or wrong
        // key is a different status, and there the encryption step stays.
        if (e.status == FormStatus::NotRecognised) {
            EXPECT_TRUE(form.steps.empty());
            EXPECT_FALSE(form.allImagesGood());
        }
    }
}

TEST(RecogniseForm, ImagesOfASwitcherAreGoodOnlyWhenEveryOneIs) {
    const ImageBytes a = acceptedImage(k256, 1);
    // The same bad image is used first as one slot of a switcher and then alone under a byte swap,
    // so both ways of reaching allImagesGood meet a wrong sum.
    const ImageBytes bad = ImageBuilder(k256)
                               .key({0x00, 0x21, 0x00, 0xA6, 0x00, 0x21, 0x00, 0xBD})
                               .modules(23)
                               .checksum(ChecksumFix::Wrong)
                               .build();
    EXPECT_TRUE(recogniseForm(combined({a, acceptedImage(k256, 2)}, k512), {}).allImagesGood());
    // A slot whose image sums wrong is shown with its verdict BAD, and the switcher is not good.
    const RecognisedForm withBad = recogniseForm(combined({a, bad}, k512), {});
    EXPECT_EQ(withBad.status, FormStatus::Recognised);
    EXPECT_FALSE(withBad.allImagesGood());
    // A single image keeps its BAD verdict beside the form.
    const RecognisedForm swapped = recogniseForm(byteSwap(bad), {});
    EXPECT_EQ(swapped.status, FormStatus::Recognised);
    EXPECT_FALSE(swapped.allImagesGood());
}

// The hi half holds key words 0 and 2, which many releases share (00 28 00 28 for all of 3.1);
// the lo half's words 1 and 3 tell most releases apart.
TEST(RecogniseForm, ASplitHalfNamesItsReleaseWhenItsKeyHalfIsUnique) {
    EXPECT_EQ(recogniseForm(splitHiLo(acceptedImage(k512)).lo, {}).halfRelease, "3.1 (40.63)");
    EXPECT_EQ(recogniseForm(splitHiLo(acceptedImage(k256)).lo, {}).halfRelease, "1.2 (33.166)");
    EXPECT_EQ(recogniseForm(splitHiLo(acceptedImage(k512)).hi, {}).halfRelease, "");
}

// A Kickstart without modules is refused by the analysis, but its signature and its sum still show
// what it is; so do two of them laid end to end only when each is taken alone.
TEST(RecogniseForm, SignatureAndSumStandInForTheAnalysis) {
    const ImageBytes bare = ImageBuilder().build();
    // Checks the premise: if the analysis accepted this image, the signature and the sum would not
    // be what carries the cases below.
    ASSERT_FALSE(analyseImageBytes(bare).succeeded());
    EXPECT_TRUE(isSignedImage(bare));
    // This line and the next each spoil one of the two signs and keep the other, so neither the
    // signature nor the sum is enough alone.
    EXPECT_FALSE(isSignedImage(ImageBuilder().checksum(ChecksumFix::Wrong).build()));
    EXPECT_FALSE(isSignedImage(ImageBuilder().signature({0x12, 0x14, 0x4E, 0xF9}).build()));
    // The sum cannot reject this pair. Each image sums to 0xFFFFFFFF, and adding two of those with
    // the carry brought back gives 0xFFFFFFFE + 1 = 0xFFFFFFFF again, so the second image has to
    // be noticed in another way.
    const ImageBytes pair = concat({ImageBuilder(k256).build(), ImageBuilder(k256).build()});
    EXPECT_FALSE(isSignedImage(pair)) << "two images do not make one";
    EXPECT_TRUE(isSignedImage(extendedRom())) << "an extension ROM and a Kickstart make one";
    const ImageBytes a512 = acceptedImage(k512);
    EXPECT_FALSE(isSignedImage(concat({withByteChanged(a512, 0x7000), a512})))
        << "a changed copy and its original make no 1 MB image";
    const RecognisedForm form = recogniseForm(byteSwap(bare), {});
    // The status is asserted first because front() on an empty image list would be undefined. A
    // recognised form can thus hold an image whose analysis failed.
    ASSERT_EQ(form.status, FormStatus::Recognised);
    EXPECT_FALSE(form.images.front().outcome.succeeded());
}

TEST(CanHoldForm, SizesOfEveryForm) {
    // The smallest size is 0x20000, half of a 256 KB image, and the largest chip file is 0x400000.
    // 0x4000B and 0x40000B add the 11 header bytes of an encrypted file, and 901120 is the disk.
    // 0x60000 passes as a multiple of 0x20000: the size is a first filter and promises no form.
    for (std::uint64_t size :
         {0x20000ull, 0x40000ull, 0x60000ull, 0x400000ull, 0x4000Bull, 0x40000Bull, 901120ull}) {
        EXPECT_TRUE(canHoldForm(size)) << size;
    }
    // These sit just outside the limits: a header with nothing behind it, one byte below the
    // smallest half, one step of 0x20000 above the largest chip, 12 bytes instead of 11 in front,
    // and the disk size one byte off either way.
    for (std::uint64_t size :
         {0ull, 11ull, 0x1FFFFull, 0x420000ull, 0x40001ull, 0x40000Cull, 901121ull, 901119ull}) {
        EXPECT_FALSE(canHoldForm(size)) << size;
    }
}

}  // namespace
}  // namespace vindle
