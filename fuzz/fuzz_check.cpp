// SPDX-License-Identifier: MIT
#include "fuzz/fuzz_check.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "modules/module_details.h"
#include "report/report.h"

namespace vindle::fuzz {

// Holds results of the library to their promises and stops the process at the first one broken,
// with abort rather than assert so that a build with NDEBUG still checks. checkRecognised passes
// each plain image's outcome to checkOutcome, which sends accepted ones on to checkAcceptedImage;
// analyseInPlace joins the same path after an analysis. For raw inputs the caller owns one block:
// rawImageSize picks its length, layRawInput fills it, and analyseInPlace moves it through the
// analysis and back.
void require(bool holds, const char* what) {
    if (holds) return;
    std::fprintf(stderr, "fuzz invariant broken: %s\n", what);
    std::abort();
}

void checkAcceptedImage(const AnalysisResult& result) {
    const Bytes image = result.image.bytes();
    const std::size_t limit = result.image.isExtended ? maxModulesExtended : maxModules;
    require(!result.modules.empty() && result.modules.size() <= limit, "module count out of range");
    // The sum is made in size_t, so a large size cannot wrap round and pass as a small one.
    require(result.halfOffset + std::size_t{result.image.size} <= image.size(),
            "checksum window beyond the image");
    require(!result.summaryText.empty() && !result.verdictText.empty(), "summary without text");

    const std::string report = composeReport(result);
    require(report.compare(0, result.summaryText.size(), result.summaryText) == 0,
            "report does not start with the summary");

    // Ends are exclusive: a module may start exactly where the one before it ends, and the first
    // may start at 0.
    std::uint32_t previousEnd = 0;
    for (const ResidentModule& module : result.modules) {
        require(module.startOffset >= previousEnd, "modules overlap or are out of order");
        // A whole tag must fit between start and end, which also keeps the subtraction below from
        // wrapping. The end must stay strictly below the image size, so a module may not run up to
        // the last byte.
        require(std::size_t{module.startOffset} + residentTagSize <= module.endOffset &&
                    module.endOffset < image.size(),
                "module bounds outside the image");
        const std::string_view name = module.name;
        const std::string_view idString = module.idString;
        require(name.size() <= 32 && idString.size() <= 69, "text too long");
        previousEnd = module.endOffset;

        const std::string details = composeModuleDetails(module);
        require(details.compare(0, 10, " Version: ") == 0, "details text malformed");

        // Extraction writes these bytes in one go; copying them reads every one.
        const Bytes bytes = moduleBytes(image, module);
        require(bytes.size() == module.endOffset - module.startOffset, "module bytes cut short");
        const std::string written(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        // char may be signed, so without the cast the byte 0xFC would compare as -4 and never
        // match.
        require(written.size() >= 2 && static_cast<std::uint8_t>(written[0]) == 0x4A &&
                    static_cast<std::uint8_t>(written[1]) == 0xFC,
                "module bytes do not start with its tag");
    }
}

void checkOutcome(const AnalysisOutcome& outcome) {
    if (outcome.succeeded()) {
        checkAcceptedImage(outcome.value());
    } else {
        require(!outcome.failureText().empty(), "failure without a text");
    }
}

void analyseInPlace(ImageBytes& image) {
    ImageAnalysis analysis = analyseImageKeeping(std::move(image));
    checkOutcome(analysis.outcome);
    // The block now sits in the result or in refusedBytes, depending on the verdict. It is taken
    // back after checkOutcome, because the checks still read the image through the result.
    image = analysis.outcome.succeeded() ? std::move(analysis.outcome.value().image.buffer)
                                         : std::move(*analysis.refusedBytes);
}

void checkStructure(Bytes image, const RomStructure& structure) {
    // A 1 MB image counts as two ROMs, the other image sizes as one, and any other length must
    // give none.
    require(structure.roms.size() == (image.size() == imageSize1M ? 2u
                                      : isImageSize(image.size()) ? 1u
                                                                  : 0u),
            "structure: wrong number of ROMs");
    for (const StructureRom& rom : structure.roms) {
        const std::size_t romEnd = std::size_t{rom.header.offset} + rom.header.size;
        require(romEnd <= image.size(), "structure: ROM beyond the image");
        std::size_t previousTagEnd = rom.header.offset;
        for (const StructureModule& module : rom.modules) {
            require(module.offset % 2 == 0, "structure: tag at an odd offset");
            // previousTagEnd starts at the ROM's own offset, so a tag may open the ROM. Just the
            // tags are kept apart here, not the code that belongs to them.
            require(module.offset >= previousTagEnd && module.offset + residentTagSize <= romEnd,
                    "structure: tag overlaps another or leaves its ROM");
            require(module.name.size() <= maxTextLength && module.idString.size() <= maxTextLength,
                    "structure: text too long");
            // Both reads are in range because the bounds check above has already placed the whole
            // tag inside the ROM.
            require(image[module.offset] == 0x4A && image[module.offset + 1] == 0xFC,
                    "structure: tag without its match word");
            previousTagEnd = module.offset + residentTagSize;
        }
    }
    std::uint32_t previous = 0;
    for (const Finding& finding : structure.findings) {
        // An empty image may still have a finding at offset 0: the limit is then 1 instead of 0.
        require(finding.offset < std::max<std::size_t>(image.size(), 1),
                "structure: finding outside the image");
        // Equal offsets pass, so two findings may concern the same place.
        require(finding.offset >= previous, "structure: findings out of order");
        require(!finding.text.empty(), "structure: finding without a text");
        previous = finding.offset;
    }
}

void checkRecognised(Bytes file, const RecognisedForm& form) {
    // Any other status must come without plain images, and the rules below then do not apply.
    if (form.status != FormStatus::Recognised) {
        require(form.images.empty(), "plain images without a recognised form");
        return;
    }
    require(!form.images.empty() && !form.steps.empty(), "a form without images or steps");
    for (const PlainImage& image : form.images) {
        require(isImageSize(image.bytes.size()), "a plain image of no image size");
        require(image.offset + image.bytes.size() <= file.size(), "a plain image beyond the file");
        // An image the analysis refuses may still be claimed, provided it is signed.
        require(image.outcome.succeeded() || isSignedImage(image.bytes),
                "a plain image claimed on no evidence");
        checkOutcome(image.outcome);
    }
    if (form.has(FormStep::Combined)) {
        require(form.slotOffsets.size() == form.images.size(), "slots and images differ");
    }
}

std::size_t rawImageSize(std::size_t inputSize) {
    constexpr std::size_t sizes[] = {imageSize256K, imageSize512K, imageSize1M};
    return sizes[inputSize % 3];
}

void layRawInput(const std::uint8_t* data, std::size_t size, std::size_t imageSize,
                 ImageBytes& image) {
    // resize keeps the bytes of the previous input, so the whole block is cleared afterwards.
    // imageSize must be at least rawTailLength, or the subtraction for head would wrap.
    image.resize(imageSize);
    std::memset(image.data(), 0, imageSize);
    const std::size_t tail = size >= 2 * rawTailLength ? rawTailLength : 0;
    // An input of 100 bytes gives a tail of 32 and a head of 68; one of 40 bytes has no tail and a
    // head of 40. The cap keeps the head out of the image's last 32 bytes, so the middle of a very
    // long input is dropped.
    const std::size_t head = std::min(size - tail, imageSize - rawTailLength);
    // An empty input may come with a null pointer, which memcpy must not be given even for a
    // length of zero.
    if (head > 0) std::memcpy(image.data(), data, head);
    if (tail > 0) std::memcpy(image.data() + imageSize - tail, data + size - tail, tail);
}

}  // namespace vindle::fuzz
