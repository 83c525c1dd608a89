// SPDX-License-Identifier: MIT
// vindle-rom merge: the image a hi/lo pair makes, back from the two chips of a 32-bit machine, or
// an even/odd pair from two 8-bit chips.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <memory>

#include "cli/rom/commands.h"

namespace vindle::rom {

namespace {

struct MergeOptions {
    std::string hi;
    std::string lo;
    std::string output;
    bool bytes = false;
    bool force = false;
    bool anyRom = false;
};

bool isHalfSize(std::size_t size) {
    return size == 0x20000 || size == 0x40000 || size == 0x80000;
}

bool isEvenOdd(const RecognisedForm& form) {
    return form.half == SplitHalf::Even || form.half == SplitHalf::Odd;
}

int runMerge(const MergeOptions& options, Session& session) {
    session.takeAnyRom(options.anyRom);
    session.noteInput(options.hi);
    session.noteInput(options.lo);
    const std::optional<ImageBytes> hi = session.readFile(options.hi, maxFormFileSize);
    if (!hi) return session.status();
    const std::optional<ImageBytes> lo = session.readFile(options.lo, maxFormFileSize);
    if (!lo) return session.status();
    const std::string names = quotedName(options.hi) + " (" + sizeText(hi->size()) + ") and " +
                              quotedName(options.lo) + " (" + sizeText(lo->size()) + ")";
    if (hi->size() != lo->size()) {
        return session.fail(exitRefused, names +
                                             " differ in size: the halves of one image are of one "
                                             "size. Nothing written.");
    }
    const RecognisedForm hiForm = recogniseForm(*hi, {});
    const RecognisedForm loForm = recogniseForm(*lo, {});
    // Halves written several times to fill their chips are merged from one copy each.
    const Bytes first = halfCopy(*hi, hiForm);
    const Bytes second = halfCopy(*lo, loForm);
    const std::size_t copies = hi->size() / first.size();
    if (first.size() != second.size()) {
        return session.fail(exitRefused, names + " are not one half each of one image: taken once, "
                                             "a half written to fill its chip is " +
                                             sizeText(std::min(first.size(), second.size())) +
                                             ", the other file " +
                                             sizeText(std::max(first.size(), second.size())) +
                                             " (its copies, if any, are not byte for byte the "
                                             "same). Nothing written.");
    }
    if (!isHalfSize(first.size())) {
        return session.fail(exitRefused, names +
                                             ": a half of a Kickstart is 128 kB, 256 kB or 512 kB. "
                                             "Nothing written.");
    }
    // The kind the halves name, else the one asked for.
    const PairKind kind = options.bytes || isEvenOdd(hiForm) || isEvenOdd(loForm)
                              ? PairKind::EvenOdd
                              : PairKind::HiLo;
    const bool hiLo = kind == PairKind::HiLo;
    if (hiLo && hiForm.half == SplitHalf::Lo && loForm.half == SplitHalf::Hi) {
        return session.fail(exitRefused, quotedName(options.hi) + " is the lo half and " +
                                             quotedName(options.lo) +
                                             " the hi half: give the hi half first. Nothing "
                                             "written.");
    }
    if (!hiLo && hiForm.half == SplitHalf::Odd && loForm.half == SplitHalf::Even) {
        return session.fail(exitRefused, quotedName(options.hi) + " is the odd half and " +
                                             quotedName(options.lo) +
                                             " the even half: give the even half first. Nothing "
                                             "written.");
    }
    ImageBytes merged = *mergePair(kind, first, second);
    const AnalysisOutcome outcome = analyseImageBytes(merged);
    const bool good = outcome.succeeded() && outcome.value().verdict != ChecksumVerdict::Bad;
    if (!good && !isSignedImage(merged)) {
        std::string text = quotedName(options.hi) + " and " + quotedName(options.lo) +
                           " do not make one Kickstart image";
        if (!hiForm.halfRelease.empty() && !loForm.halfRelease.empty() &&
            hiForm.halfRelease != loForm.halfRelease) {
            text += " (" + quotedName(options.hi) + " is a half of " +
                    std::string(hiForm.halfRelease) + ", " + quotedName(options.lo) + " of " +
                    std::string(loForm.halfRelease) + ")";
        }
        if (outcome.succeeded()) {
            text += "; merged, their ROM checksum is wrong (BAD)";
        } else {
            std::string reason = outcome.failureText();
            if (!reason.empty() && reason.front() == '\n') reason.erase(0, 1);
            std::ranges::replace(reason, '\n', ' ');
            text += "; merged, the analysis refuses them: " + reason;
        }
        text += " They are halves of different images, or of a damaged one. Nothing written.";
        return session.fail(exitRefused, text);
    }
    std::string conclusion = quotedName(options.output) + ": written and read back: the " +
                             sizeText(merged.size()) + " image of the " +
                             (hiLo ? "hi half " : "even half ") + quotedName(options.hi) +
                             " and the " + (hiLo ? "lo half " : "odd half ") +
                             quotedName(options.lo);
    if (!hiLo) conclusion += " (the bytes of two 8-bit chips)";
    if (copies > 1) conclusion += ", each written " + std::to_string(copies) + " times";
    const ImageBytes intended = merged;
    const std::string label = options.output;
    return session.writeProven(
        {{options.output, std::move(merged)}}, options.force,
        [&](std::span<const Bytes> files) { return provePlain(label, files[0], intended); },
        conclusion);
}

}  // namespace

Command addMergeCommand(CLI::App& program) {
    auto options = std::make_shared<MergeOptions>();
    CLI::App* app = program.add_subcommand(
        "merge",
        "Write the plain image that a hi and a lo file of a 32-bit machine make, or the even and "
        "odd files of two 8-bit chips (told by their bytes, or --bytes); a half written several "
        "times to fill its chip is taken once");
    app->add_option("HI", options->hi,
                    "The hi half (bytes 0-1 of every longword), or the even half (byte 0 of "
                    "every word)")
        ->required();
    app->add_option("LO", options->lo,
                    "The lo half (bytes 2-3 of every longword), or the odd half (byte 1 of every "
                    "word)")
        ->required();
    app->add_flag("--bytes", options->bytes,
                  "The files are the even and odd bytes of two 8-bit chips, whatever their first "
                  "bytes show");
    addAnyRomFlag(*app, options->anyRom);
    app->add_option("-o,--output", options->output, "The plain image to write")
        ->required()
        ->type_name("OUT");
    app->add_flag("--force", options->force, "Let -o replace a file that exists");
    return {app, [options](Session& session) { return runMerge(*options, session); }};
}

}  // namespace vindle::rom
