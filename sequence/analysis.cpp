// SPDX-License-Identifier: MIT
#include "sequence/analysis.h"

#include "analysis/header_checks.h"
#include "analysis/kickstart_layout.h"
#include "base/failure_texts.h"
#include "report/summary.h"

namespace vindle {

namespace {

// The analysis of bytes, which it takes over only when it accepts them: a refused image's bytes
// stay with the caller. Moving the buffer into the result keeps its storage, so the views of it
// taken on the way stay valid.
AnalysisOutcome analyseHeld(ImageBytes& bytes) {
    if (!isImageSize(bytes.size())) {
        return AnalysisOutcome::failure(wrongSizeText, FailureKind::WrongSize,
                                        TextStart::SecondLine);
    }
    AnalysisResult result;
    LoadedImage& loaded = result.image;
    const Bytes image = bytes;
    loaded.size = static_cast<std::uint32_t>(image.size());
    loaded.isExtended = loaded.size == imageSize1M;

    // The version key of a 1 MB image is that of its upper half, where the main Kickstart lies.
    const HeaderInput header = readHeaderInput(image);
    result.romIndex = header.romIndex;
    if (result.romIndex == unknownRomIndex && !loaded.isExtended) {
        return AnalysisOutcome::failure(unknownVersionText(), FailureKind::RefusedByCheck,
                                        TextStart::SecondLine);
    }
    result.storedChecksum = header.storedChecksum;

    Identification identification;
    if (CheckFailure failure = checkHeader(header, identification)) {
        return AnalysisOutcome::failure(std::move(*failure), FailureKind::RefusedByCheck,
                                        TextStart::SecondLine);
    }
    result.effectiveEntry = identification.effectiveEntry;
    result.variantCode = identification.variantCode;

    ScanOutcome scan =
        scanResidentModules({image, loaded.isExtended, result.romIndex, result.variantCode,
                             result.effectiveEntry.expectedModules});
    if (!scan.succeeded()) return AnalysisOutcome::failureOf(scan);
    ScanResult& found = scan.value();
    result.modules = std::move(found.modules);
    result.halfOffset = found.halfOffset;
    loaded.size = found.size;

    // Nothing fails from here on: the image is accepted and only described. The checksum covers
    // the whole image, or the upper half of a 1 MB one whose tags go on there (as they do in most),
    // in one straight pass: the image was just read, and a pass taken in blocks beside the scan
    // ran no faster.
    ChecksumResult checksum =
        verifyRomChecksum(image.subspan(result.halfOffset, loaded.size),
                          result.effectiveEntry.noChecksum, result.storedChecksum);
    result.verdict = checksum.verdict;
    result.verdictText = std::move(checksum.verdictText);

    Summary summary = composeSummary(loaded.isExtended, loaded.size, result.effectiveEntry,
                                     result.verdictText, result.modules.size());
    result.summaryText = std::move(summary.summaryText);
    result.modulesLine = std::move(summary.modulesLine);
    loaded.buffer = std::move(bytes);
    return result;
}

}  // namespace

ImageAnalysis analyseImageKeeping(ImageBytes bytes) {
    ImageAnalysis analysis{analyseHeld(bytes), std::nullopt};
    if (!analysis.outcome.succeeded()) analysis.refusedBytes = std::move(bytes);
    return analysis;
}

ImageAnalysis analyseImageFile(const std::string& path) {
    Outcome<ImageBytes> read = readImageFile(path);
    if (!read.succeeded()) {
        return {AnalysisOutcome::failureOf(read), std::nullopt};
    }
    return analyseImageKeeping(std::move(read).value());
}

AnalysisOutcome analyseImage(const std::string& path) {
    return analyseImageFile(path).outcome;
}

AnalysisOutcome analyseImageBytes(ImageBytes bytes) {
    return analyseHeld(bytes);
}

void releaseImage(std::optional<AnalysisResult>& held) {
    held.reset();
}

}  // namespace vindle
