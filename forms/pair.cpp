// SPDX-License-Identifier: MIT
#include "forms/pair.h"

#include "forms/byte_swap.h"
#include "forms/even_odd.h"
#include "forms/split.h"

namespace vindle {

// Joins two files into one image by trial: each is cut to one copy of its half, then the readings
// are merged and analysed in turn until one gives a good image. The first image accepted with a
// wrong checksum is held back as second choice; without one, the analysis of a plain merge is kept
// to explain the refusal. Merging needs halves of equal length, so the sizes are settled before
// the first merge.
std::optional<ImageBytes> mergePair(PairKind kind, Bytes first, Bytes second) {
    return kind == PairKind::HiLo ? mergeHiLo(first, second) : mergeEvenOdd(first, second);
}

JoinedPair joinPair(Bytes first, Bytes second, bool evenOddOnly) {
    JoinedPair joined;
    // Halves written several times to fill their chips are merged from one copy each.
    const RecognisedForm firstForm = recogniseForm(first, {});
    const RecognisedForm secondForm = recogniseForm(second, {});
    const Bytes firstHalf = halfCopy(first, firstForm);
    const Bytes secondHalf = halfCopy(second, secondForm);
    joined.firstSize = firstHalf.size();
    joined.secondSize = secondHalf.size();
    // An empty half keeps the default count of 1, as its size cannot divide. A 512 KB file with a
    // 256 KB half counts 2 copies.
    if (!firstHalf.empty()) joined.firstCopies = first.size() / firstHalf.size();
    if (!secondHalf.empty()) joined.secondCopies = second.size() / secondHalf.size();
    joined.firstRelease = firstForm.halfRelease;
    joined.secondRelease = secondForm.halfRelease;
    if (firstHalf.size() != secondHalf.size()) {
        joined.result = JoinedPair::Result::SizesDiffer;
        return joined;
    }

    constexpr PairReading readings[] = {
        {PairKind::HiLo, false, false},    {PairKind::HiLo, true, false},
        {PairKind::HiLo, false, true},     {PairKind::HiLo, true, true},
        {PairKind::EvenOdd, false, false}, {PairKind::EvenOdd, true, false},
    };
    std::optional<std::pair<ImageBytes, PairReading>> wrongSum;
    for (const PairReading& reading : readings) {
        if (evenOddOnly && reading.kind != PairKind::EvenOdd) continue;
        const Bytes a = reading.reversed ? secondHalf : firstHalf;
        const Bytes b = reading.reversed ? firstHalf : secondHalf;
        // The sizes are equal here, so the merge has a value to take.
        ImageBytes merged = *mergePair(reading.kind, a, b);
        if (reading.swapped) merged = byteSwap(merged);
        const AnalysisOutcome outcome = analyseImageBytes(merged);
        // An image the analysis refuses can still be good, by its signature and ROM sum.
        const bool good = outcome.succeeded() ? outcome.value().verdict != ChecksumVerdict::Bad
                                              : isSignedImage(merged);
        if (good) {
            joined.result = JoinedPair::Result::Image;
            joined.image = std::move(merged);
            joined.reading = reading;
            return joined;
        }
        // The first one stays, so the order of the readings also decides between wrong sums.
        if (outcome.succeeded() && !wrongSum) wrongSum.emplace(std::move(merged), reading);
    }
    if (wrongSum) {
        joined.result = JoinedPair::Result::WrongSum;
        joined.image = std::move(wrongSum->first);
        joined.reading = wrongSum->second;
        return joined;
    }
    // Hi with lo sets this, hi with hi does not.
    joined.halvesOfDifferentImages = firstForm.status == FormStatus::HalfOnly &&
                                     secondForm.status == FormStatus::HalfOnly &&
                                     firstForm.half != secondForm.half;
    // Merged as the kind the halves name, else as hi and lo.
    const auto evenOrOdd = [](const RecognisedForm& form) {
        return form.half == SplitHalf::Even || form.half == SplitHalf::Odd;
    };
    // One file named as even or odd is enough to choose the kind.
    const PairKind kind = evenOddOnly || evenOrOdd(firstForm) || evenOrOdd(secondForm)
                              ? PairKind::EvenOdd
                              : PairKind::HiLo;
    joined.asGiven.emplace(analyseImageBytes(*mergePair(kind, firstHalf, secondHalf)));
    return joined;
}

}  // namespace vindle
