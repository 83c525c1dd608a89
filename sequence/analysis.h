// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/catalogue.h"
#include "analysis/rom_checksum.h"
#include "base/byte_order.h"
#include "base/image_file.h"
#include "base/outcome.h"
#include "base/output_file.h"
#include "modules/resident_modules.h"
#include "report/report.h"

namespace vindle {

// The image under analysis. buffer is the whole file as read, never copied; size is the length
// of the window the later stages work on (the file size, or 0x80000 once the scan of a 1 MB image
// moved to its upper half).
struct LoadedImage {
    ImageBytes buffer;
    std::uint32_t size = 0;
    bool isExtended = false;  // the file is 1 MB: a custom Kickstart

    Bytes bytes() const { return buffer; }
    std::uint32_t fileSize() const { return static_cast<std::uint32_t>(buffer.size()); }
};

// Everything one successful analysis found out. It owns the image; releaseImage ends its life.
struct AnalysisResult {
    LoadedImage image;
    unsigned romIndex = 0;
    unsigned variantCode = 0;
    std::uint32_t storedChecksum = 0;
    CatalogueEntry effectiveEntry;
    ModuleTable modules;
    std::uint32_t halfOffset = 0;
    ChecksumVerdict verdict = ChecksumVerdict::Bad;
    std::string verdictText;
    // The four summary lines followed by modulesLine: the head of the report.
    std::string summaryText;
    std::string modulesLine;

    // The four summary lines alone, as the information box shows them.
    std::string_view summaryProper() const {
        return std::string_view(summaryText).substr(0, summaryText.size() - modulesLine.size());
    }
};

using AnalysisOutcome = Outcome<AnalysisResult>;

// An analysis together with the image it was given. An accepted image lives in the result
// (image.buffer); the bytes of one that was read whole and then refused come back beside the
// outcome, for a caller that looks further at refused files (forms, hashes, the boot scan).
struct ImageAnalysis {
    AnalysisOutcome outcome;
    std::optional<ImageBytes> refusedBytes;
};

// The whole analysis of the file at path: read it, then analyseImageBytes. A failure of the read
// keeps its kind (cannot open, wrong size, read error, out of memory); a check that refuses the
// image fails as RefusedByCheck.
AnalysisOutcome analyseImage(const std::string& path);
// The same, with the bytes of an image that was read and then refused.
ImageAnalysis analyseImageFile(const std::string& path);

// The analysis of an image already in memory: size test, catalogue lookup, stored checksum, header
// and variant checks, resident scan, ROM checksum and summary. Takes the bytes over without
// copying them. Any length is handled; a wrong one fails with the size text.
AnalysisOutcome analyseImageBytes(ImageBytes bytes);
// The same, with a refused image's bytes handed back.
ImageAnalysis analyseImageKeeping(ImageBytes bytes);

// Frees a held image and everything found about it.
void releaseImage(std::optional<AnalysisResult>& held);

// The report of an accepted image: its summary and module list, as Save report... writes it.
inline std::string composeReport(const AnalysisResult& result) {
    return composeReport(result.summaryText, result.modules);
}

inline std::optional<WriteFailure> writeReport(const std::string& path,
                                               const AnalysisResult& result,
                                               WriteMode mode = WriteMode::Replace) {
    return writeReport(path, result.summaryText, result.modules, mode);
}

}  // namespace vindle
