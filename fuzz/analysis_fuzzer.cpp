// SPDX-License-Identifier: MIT
// libFuzzer target: the byte analysis under hostile input. Every input is analysed as it stands
// (any length), and short inputs are also read as a recipe for a well-formed image with patches
// (fuzz/fuzz_image.h), so that images of all three sizes are reached. Whatever the analysis
// accepts is also described the way the window and vindle-check describe it: the report, every
// module's details and every module's bytes as extraction writes them. Every input is also
// described by the structure, whose modules and findings must stay inside the image.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    analyse(ImageBytes(data, data + size));
    if (!isImageSize(size)) analyse(fuzz::imageFromInput(data, size));
    return 0;
}
