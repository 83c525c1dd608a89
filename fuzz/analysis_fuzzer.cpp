// SPDX-License-Identifier: MIT
// libFuzzer target: the byte analysis under hostile input. Every input is analysed as it stands
// (any length), and short inputs are also read as a recipe for a well-formed image with patches
// (fuzz/fuzz_image.h), so that images of all three sizes are reached. Whatever the analysis
// accepts is also described the way the window and vindle-check describe it: the report, every
// module's details and every module's bytes as extraction writes them. The input is also given to
// the recognition of other forms, and every form's writer is run on the recipe's image: decoding
// what it wrote must give the image back, byte for byte. Every input is also described by the
// structure, whose modules and findings must stay inside the image. Images of a Kickstart size
// whose checksum word is set again must sum right (fuzz/checksum_fix_check.h).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "forms/byte_swap.h"
#include "forms/cd32_order.h"
#include "forms/combined.h"
#include "forms/encrypted.h"
#include "forms/even_odd.h"
#include "forms/halves.h"
#include "forms/recognise.h"
#include "forms/repeated.h"
#include "forms/split.h"
#include "fuzz/checksum_fix_check.h"
#include "fuzz/fuzz_image.h"
#include "modules/module_details.h"
#include "report/report.h"
#include "sequence/analysis.h"
#include "structure/rom_structure.h"

namespace {

using namespace vindle;

// A broken promise of the analysis is a finding like a crash.
void require(bool holds, const char* what) {
    if (holds) return;
    std::fprintf(stderr, "analysis_fuzzer: %s\n", what);
    std::abort();
}

void describeAcceptedImage(const AnalysisResult& result) {
    const Bytes image = result.image.bytes();
    const std::size_t limit = result.image.isExtended ? maxModulesExtended : maxModules;
    require(!result.modules.empty() && result.modules.size() <= limit, "module count out of range");
    require(result.halfOffset + std::size_t{result.image.size} <= image.size(),
            "checksum window beyond the image");

    const std::string report = composeReport(result);
    require(report.compare(0, result.summaryText.size(), result.summaryText) == 0,
            "report does not start with the summary");

    std::uint32_t previousEnd = 0;
    for (const ResidentModule& module : result.modules) {
        require(module.startOffset >= previousEnd, "modules overlap or are out of order");
        require(std::size_t{module.startOffset} + residentTagSize <= module.endOffset &&
                    module.endOffset < image.size(),
                "module bounds outside the image");
        require(module.name.size() <= 32 && module.idString.size() <= 69, "text too long");
        previousEnd = module.endOffset;

        const std::string details = composeModuleDetails(module);
        require(details.compare(0, 10, " Version: ") == 0, "details text malformed");

        // Extraction writes these bytes in one go; copying them reads every one.
        const Bytes bytes = moduleBytes(image, module);
        require(bytes.size() == module.endOffset - module.startOffset, "module bytes cut short");
        const std::string written(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        require(written.size() < 2 || (static_cast<std::uint8_t>(written[0]) == 0x4A &&
                                       static_cast<std::uint8_t>(written[1]) == 0xFC),
                "module bytes do not start with its tag");
    }
}

void describe(Bytes image) {
    const RomStructure structure = describeStructure(image);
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
            require(module.offset >= previousTagEnd && module.offset + residentTagSize <= romEnd,
                    "structure: tag overlaps another or leaves its ROM");
            require(module.name.size() <= maxTextLength && module.idString.size() <= maxTextLength,
                    "structure: text too long");
            require(image[module.offset] == 0x4A && image[module.offset + 1] == 0xFC,
                    "structure: tag without its match word");
            previousTagEnd = module.offset + residentTagSize;
        }
    }
    std::uint32_t previous = 0;
    for (const Finding& finding : structure.findings) {
        require(finding.offset < std::max<std::size_t>(image.size(), 1),
                "structure: finding outside the image");
        require(finding.offset >= previous, "structure: findings out of order");
        require(!finding.text.empty(), "structure: finding without a text");
        previous = finding.offset;
    }
}

void analyse(ImageBytes bytes) {
    describe(bytes);
    AnalysisOutcome outcome = analyseImageBytes(std::move(bytes));
    if (outcome.succeeded()) {
        describeAcceptedImage(outcome.value());
    } else {
        require(!outcome.failureText().empty(), "failure without a text");
    }
}

// What the recognition claims holds together, whatever the bytes.
void recognise(Bytes file, Bytes key) {
    const RecognisedForm form = recogniseForm(file, FormContext{key});
    if (form.status != FormStatus::Recognised) {
        require(form.images.empty(), "plain images without a recognised form");
        return;
    }
    require(!form.images.empty() && !form.steps.empty(), "a form without images or steps");
    for (const PlainImage& image : form.images) {
        require(isImageSize(image.bytes.size()), "a plain image of no image size");
        require(image.offset + image.bytes.size() <= file.size(), "a plain image beyond the file");
        require(image.outcome.succeeded() || isSignedImage(image.bytes),
                "a plain image claimed on no evidence");
    }
    if (form.has(FormStep::Combined)) {
        require(form.slotOffsets.size() == form.images.size(), "slots and images differ");
    }
}

// One form's writer on the recipe's image, its decoder on what it wrote, and the recognition of
// the file written. One form per input, picked by the input, keeps every run short.
void oneForm(const ImageBytes& x, Bytes key, std::size_t which) {
    ImageBytes file;
    switch (formTable[which % formTable.size()].step) {
        case FormStep::Encrypted:
            if (key.empty()) return;
            file = encryptImage(x, key);
            require(decryptImage(file, key) == x, "decrypt(encrypt(x)) differs from x");
            break;
        case FormStep::ByteSwapped:
            file = byteSwap(x);
            require(byteSwap(file) == x, "the byte exchange is not its own inverse");
            break;
        case FormStep::HalvesExchanged:
            file = swapHalves(x);
            require(swapHalves(file) == x, "the halves exchange is not its own inverse");
            break;
        case FormStep::SplitHalf: {
            if (x.size() % 4 != 0) return;
            const SplitPair pair = splitHiLo(x);
            require(mergeHiLo(pair.hi, pair.lo) == x, "merge does not undo split");
            file = pair.hi;
            break;
        }
        case FormStep::EvenOddHalf: {
            if (x.size() % 2 != 0) return;
            const EvenOddPair pair = splitEvenOdd(x);
            require(mergeEvenOdd(pair.even, pair.odd) == x, "merge does not undo the byte split");
            file = pair.odd;
            break;
        }
        case FormStep::Cd32Order:
            if (x.size() % 4 != 0) return;
            file = toCd32Order(x);
            require(fromCd32Order(file) == x, "the CD32 order does not undo itself");
            break;
        case FormStep::Repeated:
            file = repeatImage(x, 2);
            require(repeatCount(file, x.size()) == 2, "repeatCount(repeat(x, 2)) is not 2");
            break;
        case FormStep::Combined: {
            if (x.empty()) return;
            const Bytes images[] = {x, x};
            Outcome<ImageBytes> combined = combineSlots(images, 4 * x.size());
            require(combined.succeeded(), "two images refused by slots twice their size");
            file = std::move(combined).value();
            for (std::size_t k = 0; k < 2; ++k) {
                const Bytes slot = *slotOf(file, 2, k);
                require(repeatCount(slot, x.size()) == 2 &&
                            std::equal(x.begin(), x.end(), slot.begin()),
                        "a slot does not hold its image twice");
            }
            break;
        }
    }
    recognise(file, key);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The first bytes, at most 16, double as the key of encrypted files.
    const Bytes key(data, std::min<std::size_t>(size, 16));
    analyse(ImageBytes(data, data + size));
    recognise(Bytes(data, size), key);
    fuzz::checkChecksumFix(data, size);
    if (!isImageSize(size)) {
        const ImageBytes image = fuzz::imageFromInput(data, size);
        analyse(image);
        oneForm(image, key, size == 0 ? 0 : data[size - 1]);
        // Images whose sum the patches left as they made it are the patched images people fix.
        if (size > 3 && (data[3] & fuzz::flagLeaveChecksum) != 0) {
            fuzz::checkChecksumFix(image.data(), image.size());
        }
    }
    return 0;
}
