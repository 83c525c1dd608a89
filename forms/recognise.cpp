// SPDX-License-Identifier: MIT
#include "forms/recognise.h"

#include <algorithm>

#include "analysis/catalogue.h"
#include "analysis/header_checks.h"
#include "analysis/kickstart_layout.h"
#include "analysis/rom_checksum.h"
#include "forms/byte_swap.h"
#include "forms/cd32_order.h"
#include "forms/combined.h"
#include "forms/encrypted.h"
#include "forms/halves.h"
#include "forms/kickstart_disk.h"
#include "forms/repeated.h"

namespace vindle {

namespace {

constexpr std::size_t size128K = 0x20000;
constexpr std::size_t maxFormSize = 0x400000;
constexpr std::array<std::size_t, 3> slotCounts{2, 4, 8};

// How much a decoded image tells.
enum class Evidence {
    None,
    Signed,    // signature and ROM sum, though the analysis refuses it
    Accepted,  // the analysis accepts it, verdict BAD
    Good,      // the analysis accepts it with OK or NONE
};

struct Candidate {
    Evidence evidence = Evidence::None;
    std::optional<PlainImage> image;  // set unless evidence is None
};

// The first stages of the analysis, over the bytes where they lie: most candidates fail here, and
// then need neither a copy nor the rest of the analysis.
bool passesHeader(Bytes image) {
    if (!isImageSize(image.size())) return false;
    const HeaderInput header = readHeaderInput(image);
    if (header.romIndex == unknownRomIndex && !header.isExtended) return false;
    Identification identification;
    return !checkHeader(header, identification).has_value();
}

bool mayCount(Bytes bytes) {
    return passesHeader(bytes) || isSignedImage(bytes);
}

// The analysis takes the bytes over: an accepted image's stay with its outcome and the plain image
// gets a copy; a refused image's come back, to the plain image when it counts, else to bytes.
Candidate analysed(ImageBytes& bytes, std::size_t offset, std::size_t repeat) {
    ImageAnalysis analysis = analyseImageKeeping(std::move(bytes));
    AnalysisOutcome& outcome = analysis.outcome;
    if (outcome.succeeded()) {
        const Evidence evidence =
            outcome.value().verdict == ChecksumVerdict::Bad ? Evidence::Accepted : Evidence::Good;
        ImageBytes copy(outcome.value().image.buffer);
        return {evidence, PlainImage{offset, repeat, std::move(copy), std::move(outcome)}};
    }
    bytes = std::move(*analysis.refusedBytes);
    if (!isSignedImage(bytes)) return {};
    return {Evidence::Signed, PlainImage{offset, repeat, std::move(bytes), std::move(outcome)}};
}

Candidate evaluate(Bytes bytes, std::size_t offset = 0, std::size_t repeat = 1) {
    if (!mayCount(bytes)) return {};
    ImageBytes copy(bytes.begin(), bytes.end());
    return analysed(copy, offset, repeat);
}

// The same for bytes a decoding made: the image takes them over when it counts, else they stay.
Candidate evaluateDecoded(ImageBytes& bytes, std::size_t offset = 0, std::size_t repeat = 1) {
    if (!mayCount(bytes)) return {};
    return analysed(bytes, offset, repeat);
}

// The one rule for every image a form yields: the analysis accepts it (whatever its verdict, which
// is then shown), or it shows a header signature and a right ROM sum.
bool counts(Evidence e) {
    return e != Evidence::None;
}

// The version key and the stored checksum of an image: two images that agree in both are copies
// of one variant of one release, so where they differ, one of them is damaged.
bool sameVariant(Bytes a, Bytes b) {
    if (a.size() != b.size() || !isImageSize(a.size())) return false;
    const std::size_t key = keyOffsetFor(a.size());
    return std::equal(a.begin() + key, a.begin() + key + keyLength, b.begin() + key) &&
           storedChecksumOf(a) == storedChecksumOf(b);
}

bool differingCopies(Bytes a, Bytes b) {
    return sameVariant(a, b) && !std::ranges::equal(a, b);
}

// A 1 MB ROM holds an extension ROM in its lower half, which the Amiga maps at 0xE00000 or
// 0xF00000 (as its reset address says), and a Kickstart in its upper half: one ROM, not a switcher
// of two images.
bool isExtensionHalf(Bytes half) {
    if (half.size() < resetPcOffset + 4) return false;
    const std::uint16_t resetBase = be16(half, resetPcOffset);
    return resetBase == baseExtended >> 16 || resetBase == baseExtension256K >> 16;
}

bool signsAlone(Bytes window) {
    return hasKickstartSignature(window) && romChecksum(window) == correctRomSum;
}

bool isExtendedRom(Bytes image) {
    return image.size() == imageSize1M && isExtensionHalf(image.first(imageSize512K)) &&
           signsAlone(image.subspan(imageSize512K));
}

bool claim(RecognisedForm& form, FormStep step, Candidate&& found) {
    form.status = FormStatus::Recognised;
    form.steps.push_back(step);
    form.images.push_back(std::move(*found.image));
    return true;
}

bool tryRepeated(Bytes bytes, RecognisedForm& form) {
    for (std::size_t period : imageSizes) {
        const std::optional<std::size_t> count = repeatCount(bytes, period);
        if (!count) continue;
        Candidate found = evaluate(bytes.first(period), 0, *count);
        if (!counts(found.evidence)) continue;
        form.repeatCount = *count;
        return claim(form, FormStep::Repeated, std::move(found));
    }
    return false;
}

// The image of one slot: the smallest image size whose copies fill the slot and whose image counts.
std::optional<PlainImage> slotImage(Bytes slot, std::size_t offset) {
    for (std::size_t size : imageSizes) {
        if (size > slot.size()) break;
        std::size_t copies = 1;
        if (size < slot.size()) {
            const std::optional<std::size_t> count = repeatCount(slot, size);
            if (!count) continue;
            copies = *count;
        }
        const Bytes image = slot.first(size);
        // Two copies of one image, one of them changed, are not a 1 MB image.
        if (size == imageSize1M &&
            differingCopies(image.first(imageSize512K), image.subspan(imageSize512K))) {
            continue;
        }
        Candidate found = evaluate(image, offset, copies);
        if (counts(found.evidence)) return std::move(found.image);
    }
    return std::nullopt;
}

bool tryCombined(Bytes bytes, RecognisedForm& form) {
    if (isExtendedRom(bytes)) return false;
    for (std::size_t count : slotCounts) {
        if (bytes.size() % count != 0 || bytes.size() / count < imageSize256K) continue;
        std::vector<PlainImage> images;
        for (std::size_t k = 0; k < count; ++k) {
            const std::size_t offset = k * (bytes.size() / count);
            std::optional<PlainImage> image = slotImage(*slotOf(bytes, count, k), offset);
            if (!image) break;
            images.push_back(std::move(*image));
        }
        if (images.size() != count) continue;
        // Slots that hold one variant of one release but differ are a repeated image with a
        // damaged copy, not a switcher: a release without a ROM checksum would not show it.
        const bool damagedCopy = std::ranges::any_of(images, [&](const PlainImage& a) {
            return std::ranges::any_of(
                images, [&](const PlainImage& b) { return differingCopies(a.bytes, b.bytes); });
        });
        if (damagedCopy) return false;
        form.status = FormStatus::Recognised;
        form.steps.push_back(FormStep::Combined);
        for (const PlainImage& image : images)
            form.slotOffsets.push_back(image.offset);
        form.images = std::move(images);
        return true;
    }
    return false;
}

// Which bytes of the 8-byte catalogue key a half holds, in its own order.
using KeyBytes = std::array<std::size_t, 4>;

KeyBytes keyBytesOf(SplitHalf which) {
    switch (which) {
        case SplitHalf::Hi:
            return {0, 1, 4, 5};
        case SplitHalf::Lo:
            return {2, 3, 6, 7};
        case SplitHalf::Even:
            return {0, 2, 4, 6};
        case SplitHalf::Odd:
            break;
    }
    return {1, 3, 5, 7};
}

// Whether some catalogue row has these four key bytes at the positions the half holds.
std::optional<std::string_view> keyHalfRelease(Bytes half, std::size_t at, SplitHalf which,
                                               bool& any) {
    std::optional<std::string_view> release;
    std::size_t matches = 0;
    const KeyBytes positions = keyBytesOf(which);
    for (const CatalogueEntry& entry : kickstartCatalogue()) {
        bool same = true;
        for (std::size_t k = 0; k < positions.size(); ++k)
            same = same && half[at + k] == entry.key[positions[k]];
        if (!same) continue;
        if (matches++ == 0)
            release = entry.versionLabel;
        else if (release != entry.versionLabel)
            release = std::string_view();
    }
    any = matches > 0;
    return release;
}

// What the first bytes of a file of a half's size show.
struct HalfHeader {
    SplitHalf which;
    bool standardMark;  // the half's bytes of the mark 00 00 FF FF
};

// The image offsets of the header bytes that a half's first six bytes hold. The hi half holds
// image bytes 0-1, 4-5, 8-9, 12-13, 16-17: the signature's first word, the upper word of the
// reset address (the ROM's own base: 00 F8, 00 FC, 00 F0 or 00 E0), the mark's upper word and the
// key's words 0 and 2; the lo half holds the other words. The even half holds image bytes 0, 2,
// 4, ..., the odd half the rest. The first four bytes of each fall on the signature and the reset
// address, the next two on the mark.
struct HalfLayout {
    SplitHalf which;
    std::array<std::uint8_t, 6> imageOffsets;
};

constexpr HalfLayout halfLayouts[] = {
    {SplitHalf::Hi, {0, 1, 4, 5, 8, 9}},
    {SplitHalf::Lo, {2, 3, 6, 7, 10, 11}},
    {SplitHalf::Even, {0, 2, 4, 6, 8, 10}},
    {SplitHalf::Odd, {1, 3, 5, 7, 9, 11}},
};

// The places a Kickstart ROM is mapped at, as the upper word of its reset address shows.
constexpr std::uint32_t romBases[] = {base512K, base256K, baseExtension256K, baseExtended};

// The byte a Kickstart with this signature, mapped at base, has at image offset (0 to 11), or none
// where it is the ROM's own (the lower word of its reset address).
std::optional<std::uint8_t> headerByte(std::size_t offset, const FourBytes& signature,
                                       std::uint32_t base) {
    if (offset < resetPcOffset) return signature[offset - signatureOffset];
    if (offset < resetPcOffset + 2) {
        return static_cast<std::uint8_t>(base >> (8 * (3 - (offset - resetPcOffset))));
    }
    if (offset < markOffset) return std::nullopt;
    return standardMark[offset - markOffset];
}

bool showsHeader(Bytes bytes, const HalfLayout& layout, const FourBytes& signature,
                 std::uint32_t base) {
    for (std::size_t i = 0; i < 4; ++i) {
        const std::optional<std::uint8_t> expected =
            headerByte(layout.imageOffsets[i], signature, base);
        if (expected && bytes[i] != *expected) return false;
    }
    return true;
}

std::optional<HalfHeader> halfByHeader(Bytes bytes) {
    for (const HalfLayout& layout : halfLayouts) {
        for (const KnownSignature& known : kickstartSignatures) {
            // 0x1109 only in a half of a 1 MB custom Kickstart.
            if (known.use == SignatureUse::ExtendedOnly && bytes.size() != imageSize512K) continue;
            for (std::uint32_t base : romBases) {
                if (!showsHeader(bytes, layout, known.bytes, base)) continue;
                const bool mark = bytes[4] == headerByte(layout.imageOffsets[4], {}, 0) &&
                                  bytes[5] == headerByte(layout.imageOffsets[5], {}, 0);
                return HalfHeader{layout.which, mark};
            }
        }
    }
    return std::nullopt;
}

// A decoding (byte swap, CD32 order, decryption) builds a whole new block; most files give
// nothing in it. What the layouts need can be read through the decoding, byte by byte, before
// the block is built: decodedAt(offset) is the byte the decoding gives at offset.
template <class DecodedAt>
bool showsSignatureAt(const DecodedAt& decodedAt, std::size_t size, std::size_t offset) {
    if (offset + 4 > size) return false;
    const FourBytes bytes{decodedAt(offset), decodedAt(offset + 1), decodedAt(offset + 2),
                          decodedAt(offset + 3)};
    return findKnownSignature(bytes) != nullptr;
}

// Every image that counts (evaluate: the header checks and isSignedImage) starts with a known
// signature, or is a 1 MB image with one where its upper half starts.
template <class DecodedAt>
bool imageMayCount(const DecodedAt& decodedAt, std::size_t size, std::size_t start) {
    return showsSignatureAt(decodedAt, size, start) ||
           showsSignatureAt(decodedAt, size, start + imageSize512K);
}

// Whether the CD32 order of the first 1 MB may give an image that counts.
template <class DecodedAt>
bool cd32MayCount(const DecodedAt& decodedAt, std::size_t size) {
    if (size < imageSize1M) return false;
    const auto imageAt = [&](std::size_t offset) {
        return decodedAt(cd32FileOffset(offset, imageSize1M));
    };
    return imageMayCount(imageAt, imageSize1M, 0);
}

// Whether the first bytes may start a half of some layout (halfByHeader without the size).
template <class DecodedAt>
bool mayStartHalf(const DecodedAt& decodedAt, std::size_t size) {
    if (size < 4) return false;
    const std::array<std::uint8_t, 4> first{decodedAt(0), decodedAt(1), decodedAt(2), decodedAt(3)};
    for (const HalfLayout& layout : halfLayouts) {
        for (const KnownSignature& known : kickstartSignatures) {
            for (std::uint32_t base : romBases) {
                if (showsHeader(first, layout, known.bytes, base)) return true;
            }
        }
    }
    return false;
}

// Whether tryPlainOrLayouts may find anything in the decoded bytes. Every image it can claim
// starts at a multiple of 256 KB: the whole, the first copy of a repeat, a slot (whose size the
// image sizes divide), or the upper half of a 1 MB block whose halves are exchanged. A half is
// named by its first bytes; the CD32 order decodes the first 1 MB.
template <class DecodedAt>
bool layoutsMayFind(const DecodedAt& decodedAt, std::size_t size) {
    for (std::size_t start = 0; start + 4 <= size; start += imageSize256K) {
        if (showsSignatureAt(decodedAt, size, start)) return true;
    }
    return mayStartHalf(decodedAt, size) || cd32MayCount(decodedAt, size);
}

bool tryHalvesExchanged(Bytes bytes, RecognisedForm& form) {
    if (bytes.size() != imageSize1M) return false;
    // The exchanged image's halves are the file's the other way round.
    if (!imageMayCount([&](std::size_t offset) { return bytes[offset]; }, bytes.size(), 0)) {
        return false;
    }
    ImageBytes exchanged = swapHalves(bytes);
    Candidate found = evaluateDecoded(exchanged);
    if (!counts(found.evidence)) return false;
    if (isSignedImage(Bytes(found.image->bytes).first(imageSize512K))) return false;
    return claim(form, FormStep::HalvesExchanged, std::move(found));
}

// One copy of a half: the smallest half size whose copies, byte for byte the same, fill the file,
// else the file itself when it has a half's size. The copies come first: the two halves of a
// real half never match byte for byte, a half written twice always does.
std::optional<std::pair<Bytes, std::size_t>> oneCopy(Bytes bytes) {
    for (std::size_t size : halfImageSizes) {
        if (const std::optional<std::size_t> count = repeatCount(bytes, size)) {
            return std::pair{bytes.first(size), *count};
        }
    }
    if (std::ranges::find(halfImageSizes, bytes.size()) != halfImageSizes.end()) {
        return std::pair{bytes, std::size_t{1}};
    }
    return std::nullopt;
}

// A half is named when its signature and reset bytes show a Kickstart and either its bytes of the
// mark are the standard ones or its key bytes are half of a catalogue key (a patched release may
// carry another mark).
bool trySplitHalf(Bytes bytes, RecognisedForm& form) {
    const auto copy = oneCopy(bytes);
    if (!copy) return false;
    const auto [half, copies] = *copy;
    const std::size_t size = half.size();
    const std::optional<HalfHeader> header = halfByHeader(half);
    if (!header) return false;
    const SplitHalf which = header->which;
    bool anyRow = false;
    // Each half holds 4 of the key's 8 bytes, from half the key's offset in the whole image on.
    const std::size_t keyAt = keyOffsetFor(size * 2) / 2;
    const std::optional<std::string_view> release = keyHalfRelease(half, keyAt, which, anyRow);
    if (!header->standardMark && !anyRow) return false;
    form.status = FormStatus::HalfOnly;
    if (copies > 1) {
        form.steps.push_back(FormStep::Repeated);
        form.repeatCount = copies;
    }
    const bool evenOdd = which == SplitHalf::Even || which == SplitHalf::Odd;
    form.steps.push_back(evenOdd ? FormStep::EvenOddHalf : FormStep::SplitHalf);
    form.half = which;
    form.wholeSize = size * 2;
    form.halfRelease = release.value_or(std::string_view());
    return true;
}

bool tryCd32Order(Bytes bytes, RecognisedForm& form) {
    std::size_t copies = 1;
    if (bytes.size() != imageSize1M) {
        const std::optional<std::size_t> count = repeatCount(bytes, imageSize1M);
        if (!count) return false;
        copies = *count;
    }
    if (!cd32MayCount([&](std::size_t offset) { return bytes[offset]; }, bytes.size())) {
        return false;
    }
    ImageBytes image = *fromCd32Order(bytes.first(imageSize1M));
    Candidate found = evaluateDecoded(image, 0, copies);
    if (!counts(found.evidence)) return false;
    if (copies > 1) {
        form.steps.push_back(FormStep::Repeated);
        form.repeatCount = copies;
    }
    return claim(form, FormStep::Cd32Order, std::move(found));
}

bool tryLayouts(Bytes bytes, RecognisedForm& form) {
    return tryRepeated(bytes, form) || tryCombined(bytes, form) ||
           tryHalvesExchanged(bytes, form) || trySplitHalf(bytes, form) ||
           tryCd32Order(bytes, form);
}

// The plain image itself, then the layouts.
bool tryPlainOrLayouts(ImageBytes& bytes, RecognisedForm& form, FormStep step) {
    if (isImageSize(bytes.size())) {
        Candidate found = evaluateDecoded(bytes);
        if (counts(found.evidence)) return claim(form, step, std::move(found));
    }
    form.steps.push_back(step);
    if (tryLayouts(bytes, form)) return true;
    form.steps.pop_back();
    return false;
}

template <class DecodedAt>
bool swappedMayFind(const DecodedAt& decodedAt, std::size_t size) {
    return layoutsMayFind(
        [&](std::size_t offset) { return decodedAt(byteSwapSource(offset, size)); }, size);
}

bool trySwapped(Bytes bytes, RecognisedForm& form) {
    if (!swappedMayFind([&](std::size_t offset) { return bytes[offset]; }, bytes.size())) {
        return false;
    }
    ImageBytes swapped = byteSwap(bytes);
    return tryPlainOrLayouts(swapped, form, FormStep::ByteSwapped);
}

bool tryEncrypted(Bytes file, const FormContext& context, RecognisedForm& form) {
    form.steps.push_back(FormStep::Encrypted);
    if (!context.key || context.key->empty()) {
        form.status = FormStatus::NeedsKey;
        return true;
    }
    const Bytes key = *context.key;
    const auto bodyAt = [&](std::size_t offset) { return decryptedByte(file, key, offset); };
    const std::size_t bodySize = file.size() - encryptedHeader.size();
    if (!layoutsMayFind(bodyAt, bodySize) && !swappedMayFind(bodyAt, bodySize)) {
        form.status = FormStatus::KeyDoesNotFit;
        return true;
    }
    ImageBytes body = *decryptImage(file, key);
    if (isImageSize(body.size())) {
        Candidate found = evaluateDecoded(body);
        if (counts(found.evidence)) {
            form.status = FormStatus::Recognised;
            form.images.push_back(std::move(*found.image));
            return true;
        }
    }
    if (tryLayouts(body, form) || trySwapped(body, form)) return true;
    form.steps.assign({FormStep::Encrypted});
    form.status = FormStatus::KeyDoesNotFit;
    return true;
}

bool tryKickstartDisk(Bytes image, RecognisedForm& form) {
    Candidate found = evaluate(image, kickstartDiskImageOffset);
    if (!counts(found.evidence)) return false;
    return claim(form, FormStep::KickstartDisk, std::move(found));
}

bool isFormSize(std::uint64_t size) {
    return size > 0 && size <= maxFormSize && size % size128K == 0;
}

}  // namespace

std::string_view formName(FormStep step) {
    for (const FormInfo& info : formTable) {
        if (info.step == step) return info.name;
    }
    return {};
}

std::string_view halfName(SplitHalf half) {
    switch (half) {
        case SplitHalf::Hi:
            return "hi";
        case SplitHalf::Lo:
            return "lo";
        case SplitHalf::Even:
            return "even";
        case SplitHalf::Odd:
            break;
    }
    return "odd";
}

SplitHalf partnerHalf(SplitHalf half) {
    switch (half) {
        case SplitHalf::Hi:
            return SplitHalf::Lo;
        case SplitHalf::Lo:
            return SplitHalf::Hi;
        case SplitHalf::Even:
            return SplitHalf::Odd;
        case SplitHalf::Odd:
            break;
    }
    return SplitHalf::Even;
}

Bytes halfCopy(Bytes file, const RecognisedForm& form) {
    if (form.status != FormStatus::HalfOnly || form.wholeSize / 2 > file.size()) return file;
    return file.first(form.wholeSize / 2);
}

bool RecognisedForm::has(FormStep step) const {
    return std::ranges::find(steps, step) != steps.end();
}

bool RecognisedForm::allImagesGood() const {
    return status == FormStatus::Recognised && !images.empty() &&
           std::ranges::all_of(images, [](const PlainImage& image) {
               return image.outcome.succeeded() &&
                      image.outcome.value().verdict != ChecksumVerdict::Bad;
           });
}

bool canHoldForm(std::uint64_t size) {
    return isFormSize(size) || size == kickstartDiskSize ||
           (size > encryptedHeader.size() && isFormSize(size - encryptedHeader.size()));
}

bool hasKickstartSignature(Bytes image) {
    if (image.size() < signatureOffset + 4) return false;
    const KnownSignature* known = findKnownSignature(fourBytesAt(image, signatureOffset));
    return known != nullptr &&
           (known->use != SignatureUse::ExtendedOnly || image.size() == imageSize1M);
}

bool isSignedImage(Bytes image) {
    if (!isImageSize(image.size())) return false;
    if (isExtendedRom(image)) return true;
    // Images laid end to end sum right together when each does alone: a first part that is an
    // image by itself means the whole is not one.
    for (std::size_t part : {std::size_t{imageSize256K}, std::size_t{imageSize512K}}) {
        if (part < image.size() && signsAlone(image.first(part))) return false;
    }
    if (signsAlone(image)) return true;
    // The upper half of a 1 MB image may be its Kickstart; but not when the lower half is a
    // changed copy of it.
    return image.size() == imageSize1M && signsAlone(image.subspan(imageSize512K)) &&
           !differingCopies(image.first(imageSize512K), image.subspan(imageSize512K));
}

RecognisedForm recogniseForm(Bytes file, const FormContext& context) {
    RecognisedForm form;
    if (const std::optional<Bytes> image = kickstartDiskImage(file)) {
        tryKickstartDisk(*image, form);
        return form;
    }
    if (hasEncryptedHeader(file)) {
        if (isFormSize(file.size() - encryptedHeader.size())) tryEncrypted(file, context, form);
        return form;
    }
    if (!tryLayouts(file, form)) trySwapped(file, form);
    return form;
}

}  // namespace vindle
