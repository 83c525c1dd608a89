// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "base/byte_order.h"
#include "base/image_file.h"
#include "forms/recognise.h"
#include "sequence/analysis.h"

namespace vindle {

// The two kinds of pair: the hi and lo words of a 32-bit machine's two 16-bit chips, or the even
// and odd bytes of two 8-bit chips.
enum class PairKind { HiLo, EvenOdd };

// The image the two halves make (each one copy of its half), or nothing when they differ in length.
std::optional<ImageBytes> mergePair(PairKind kind, Bytes first, Bytes second);

// How two files were read as the halves of one image.
struct PairReading {
    PairKind kind = PairKind::HiLo;
    bool reversed = false;  // the second file given holds the first half (LO HI, ODD EVEN)
    bool swapped = false;   // the merged image is byte-swapped
};

// What two files given as a pair make.
struct JoinedPair {
    enum class Result {
        Image,        // a good image: accepted with OK or NONE, or signed with a right ROM sum
        WrongSum,     // only an image the analysis accepts with a wrong ROM checksum (BAD)
        SizesDiffer,  // one copy of each half differs in size from the other
        NoImage,      // no reading gives an image
    };
    Result result = Result::NoImage;
    ImageBytes image;     // Image, WrongSum
    PairReading reading;  // Image, WrongSum
    // Each file's half taken once: its size, and how many copies of it fill the file (a half
    // written several times to fill its chip).
    std::size_t firstSize = 0;
    std::size_t secondSize = 0;
    std::size_t firstCopies = 1;
    std::size_t secondCopies = 1;
    // NoImage: both files are halves (of the two kinds a pair needs), yet no reading joins them.
    bool halvesOfDifferentImages = false;
    // The releases the two files name as halves, where they name one.
    std::string_view firstRelease;
    std::string_view secondRelease;
    // NoImage: the analysis of the two merged as given (as the kind of pair their bytes name, else
    // as hi and lo), for its refusal.
    std::optional<AnalysisOutcome> asGiven;
};

// Joins two files as the halves of one image. The readings are tried in a fixed order: hi and lo as
// given, in the other order, byte-swapped, byte-swapped in the other order, then even and odd as
// given and in the other order (an even/odd pair byte-swapped is the pair in the other order);
// evenOddOnly tries the last two only. The first reading that gives a good image is taken; a
// reading the analysis accepts with a wrong ROM checksum is kept only in case no other is good,
// because two halves of different images often still make a header the analysis takes. Pure.
JoinedPair joinPair(Bytes first, Bytes second, bool evenOddOnly = false);

}  // namespace vindle
