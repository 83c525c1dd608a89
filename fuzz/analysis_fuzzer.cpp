// SPDX-License-Identifier: MIT
// libFuzzer target: the byte analysis under hostile input. Every input is analysed as it stands
// (any length), and short inputs are also read as a recipe for a well-formed image with patches
// (fuzz/fuzz_image.h), so that images of all three sizes are reached. Whatever the analysis
// accepts is also described the way the window and vindle-check describe it: the report, every
// module's details and every module's bytes as extraction writes them. The input also goes
// through every writer of the forms and back, and both have their checksum word set again
// (fuzz/form_round_trips.h).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#include "fuzz/form_round_trips.h"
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    analyse(ImageBytes(data, data + size));
    fuzz::checkFormRoundTrips(data, size);
    fuzz::checkChecksumFix(data, size);
    if (!isImageSize(size)) {
        ImageBytes image = fuzz::imageFromInput(data, size);
        // Images whose sum the patches left as they made it are the patched images people fix.
        if (size > 3 && (data[3] & fuzz::flagLeaveChecksum) != 0) {
            fuzz::checkChecksumFix(image.data(), image.size());
        }
        analyse(std::move(image));
    }
    return 0;
}
