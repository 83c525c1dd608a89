// SPDX-License-Identifier: MIT
// libFuzzer target: the byte analysis under hostile input. Every input is analysed as it stands
// (any length), and short inputs are also read as a recipe for a well-formed image with patches
// (fuzz/fuzz_image.h), so that images of all three sizes are reached. Whatever the analysis
// accepts is also described the way the window and vindle-check describe it: the report, every
// module's details and every module's bytes as extraction writes them. The input is also given to
// the recognition of other forms, and every form's writer is run on the recipe's image: decoding
// what it wrote must give the image back, byte for byte.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "forms/byte_swap.h"
#include "forms/combined.h"
#include "forms/encrypted.h"
#include "forms/halves.h"
#include "forms/recognise.h"
#include "forms/repeated.h"
#include "forms/split.h"
#include "fuzz/fuzz_image.h"
#include "modules/module_details.h"
#include "report/report.h"
#include "sequence/analysis.h"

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

void analyse(ImageBytes bytes) {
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

// Every writer, and its decoder on what it wrote.
void roundTrips(const ImageBytes& x, Bytes key) {
    require(byteSwap(byteSwap(x)) == x, "byte swap is not its own inverse");
    require(swapHalves(swapHalves(x)) == x, "the halves exchange is not its own inverse");
    if (x.size() % 4 == 0) {
        const SplitPair pair = splitHiLo(x);
        require(mergeHiLo(pair.hi, pair.lo) == x, "merge does not undo split");
    }
    if (!key.empty()) require(decryptImage(encryptImage(x, key), key) == x, "decrypt(encrypt(x))");
    if (!x.empty() && x.size() <= 0x100000) {
        require(repeatCount(repeatImage(x, 2), x.size()) == 2, "repeatCount(repeat(x, 2))");
        const Bytes images[] = {x, x};
        const Outcome<ImageBytes> file = combineSlots(images, 4 * x.size());
        require(file.succeeded(), "two images refused by slots twice their size");
        for (std::size_t k = 0; k < 2; ++k) {
            const Bytes slot = *slotOf(file.value(), 2, k);
            require(
                repeatCount(slot, x.size()) == 2 && std::equal(x.begin(), x.end(), slot.begin()),
                "a slot does not hold its image twice");
        }
    }
    // A Kickstart the analysis accepts with a right sum is found again in the forms it is written
    // in.
    const AnalysisOutcome plain = analyseImageBytes(x);
    if (plain.succeeded() && plain.value().verdict == ChecksumVerdict::Ok && !key.empty()) {
        const RecognisedForm form = recogniseForm(encryptImage(x, key), FormContext{key});
        require(form.status == FormStatus::Recognised && form.images.size() == 1 &&
                    form.images.front().bytes == x,
                "an encrypted image is not found again");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The first bytes, at most 16, double as the key of encrypted files.
    const Bytes key(data, std::min<std::size_t>(size, 16));
    analyse(ImageBytes(data, data + size));
    recognise(Bytes(data, size), key);
    if (!isImageSize(size)) {
        const ImageBytes image = fuzz::imageFromInput(data, size);
        analyse(image);
        recognise(byteSwap(image), key);
        roundTrips(image, key);
    }
    return 0;
}
