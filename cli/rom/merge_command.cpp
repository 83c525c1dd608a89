// SPDX-License-Identifier: MIT
// vindle-rom merge: the image a hi/lo pair makes, back from the two chips of a 32-bit machine, or
// an even/odd pair from two 8-bit chips.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <memory>

#include "cli/plain_image.h"
#include "cli/rom/commands.h"
#include "cli/text_line.h"
#include "forms/pair.h"

namespace vindle::rom {

namespace {

// Joins two half files into one plain image and has the session write and prove it. Parsing fills
// the options; the stored function then notes both inputs, reads them and lets joinPair decide how
// they fit: hi/lo or even/odd, in which order, byte-swapped or not. A pair that gives no image
// ends there with the reason, while one that gives an image, even with a wrong sum, goes on to
// writePlainImage. The concluding text is built before that call, because the call takes the image
// away.
struct MergeOptions {
    std::string hi;
    std::string lo;
    std::string output;
    bool bytes = false;
    bool force = false;
    bool anyRom = false;
};

int runMerge(const MergeOptions& options, Session& session) {
    session.takeAnyRom(options.anyRom);
    // Both names are noted before either is read, so that the writer refuses an -o that leads to
    // one of them, with or without --force.
    session.noteInput(options.hi);
    session.noteInput(options.lo);
    const std::optional<ImageBytes> hi = session.readFile(options.hi, maxFormFileSize);
    if (!hi) return session.status();
    const std::optional<ImageBytes> lo = session.readFile(options.lo, maxFormFileSize);
    if (!lo) return session.status();
    // The same joining, and the same words, as vindle-check --merge.
    JoinedPair joined = joinPair(*hi, *lo, options.bytes);
    const std::string advice =
        cli::pairAdvice(joined, quotedName(options.hi), quotedName(options.lo));
    const std::string pairName = quotedName(options.hi) + " + " + quotedName(options.lo);
    // WrongSum goes on like Image: the pair is still written and its advice ends up in the
    // conclusion, while the proof in the writer settles the exit status. The other two results
    // stop before an output path is even looked at.
    switch (joined.result) {
        case JoinedPair::Result::Image:
        case JoinedPair::Result::WrongSum:
            break;
        case JoinedPair::Result::SizesDiffer:
            return session.fail(exitRefused, pairName + ": " + advice + ". Nothing written.");
        case JoinedPair::Result::NoImage:
            // The dereference relies on asGiven being set whenever the result is NoImage.
            return session.fail(exitRefused, cli::textLine(pairName, *joined.asGiven) + "  =>  " +
                                                 advice + ". Nothing written.");
    }
    // Refers into joined, from which only the image is moved below; the reading and the copy
    // counts stay readable.
    const PairReading& reading = joined.reading;
    const bool hiLo = reading.kind == PairKind::HiLo;
    // When the lo file was given first, reversed makes the second argument the hi half, so the
    // message names each file by what it holds and not by its place on the command line.
    const std::string& firstHalf = reading.reversed ? options.lo : options.hi;
    const std::string& secondHalf = reading.reversed ? options.hi : options.lo;
    ImageBytes merged = std::move(joined.image);
    std::string conclusion = quotedName(options.output) + ": written and read back: the " +
                             sizeText(merged.size()) + " image of the " +
                             (hiLo ? "hi half " : "even half ") + quotedName(firstHalf) +
                             " and the " + (hiLo ? "lo half " : "odd half ") +
                             quotedName(secondHalf);
    if (!hiLo) conclusion += " (the bytes of two 8-bit chips)";
    if (reading.reversed) conclusion += ", given in the other order";
    if (reading.swapped) conclusion += ", byte-swapped";
    // Copies are mentioned only if a half was repeated: counts 2 and 2 give "each written 2
    // times", counts 2 and 1 give "written 2 and 1 times".
    if (joined.firstCopies > 1 || joined.secondCopies > 1) {
        conclusion += joined.firstCopies == joined.secondCopies
                          ? ", each written " + std::to_string(joined.firstCopies) + " times"
                          : ", written " + std::to_string(joined.firstCopies) + " and " +
                                std::to_string(joined.secondCopies) + " times";
    }
    if (joined.result == JoinedPair::Result::WrongSum) conclusion += "; " + advice;
    return session.writePlainImage(options.output, std::move(merged), options.force, conclusion);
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
    // The parser fills the options by reference after this function has returned, so the lambda
    // holds a share of them to keep them alive until the command runs.
    return {app, [options](Session& session) { return runMerge(*options, session); }};
}

}  // namespace vindle::rom
