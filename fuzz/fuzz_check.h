// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/byte_order.h"
#include "base/image_file.h"
#include "forms/recognise.h"
#include "sequence/analysis.h"
#include "structure/rom_structure.h"

// What every fuzz target holds the library to, whatever the bytes: a broken promise aborts the
// run like a crash, with a line that names it, and the fuzzer keeps the input that broke it.
namespace vindle::fuzz {

void require(bool holds, const char* what);

// A refusal has a text; an accepted image's modules lie inside it in ascending order, and its
// report, every module's details and every module's bytes as extraction writes them are made.
void checkOutcome(const AnalysisOutcome& outcome);
void checkAcceptedImage(const AnalysisResult& result);

// The analysis of image, taking the block back afterwards whether it was accepted or not, so that
// the next input is laid into the same block instead of a fresh one.
void analyseInPlace(ImageBytes& image);

// The boot scan's modules and findings stay inside the image and in order.
void checkStructure(Bytes image, const RomStructure& structure);

// What a recognition claims holds together: plain images of an image size inside the file, each
// accepted or signed, a slot for each image of a combined file.
void checkRecognised(Bytes file, const RecognisedForm& form);

// A raw input laid out as an image without a recipe: the input's last 32 bytes (when it has at
// least 64) become the image's last 32 bytes (the stored checksum, the size word, the footer) and
// the rest its first bytes; every other byte is zero. The length of the input picks the size:
// length % 3 gives 256 KB, 512 KB or 1 MB. image is reused from one input to the next.
inline constexpr std::size_t rawTailLength = 32;
std::size_t rawImageSize(std::size_t inputSize);
void layRawInput(const std::uint8_t* data, std::size_t size, std::size_t imageSize,
                 ImageBytes& image);

}  // namespace vindle::fuzz
