// SPDX-License-Identifier: MIT
// vindle-rom merge: the image a hi/lo pair makes, back from the two chips of a 32-bit machine.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <memory>

#include "cli/rom/commands.h"
#include "forms/split.h"

namespace vindle::rom {

namespace {

struct MergeOptions {
    std::string hi;
    std::string lo;
    std::string output;
    bool force = false;
};

// Each half of a 256 KB, 512 KB or 1 MB image.
constexpr std::uint64_t maxHalfSize = 0x80000;

bool isHalfSize(std::size_t size) {
    return size == 0x20000 || size == 0x40000 || size == 0x80000;
}

int runMerge(const MergeOptions& options, Session& session) {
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
    if (!isHalfSize(hi->size()) || hi->size() > maxHalfSize) {
        return session.fail(exitRefused, names +
                                             ": a half of a Kickstart is 128 kB, 256 kB or 512 kB. "
                                             "Nothing written.");
    }
    const RecognisedForm hiForm = recogniseForm(*hi, {});
    const RecognisedForm loForm = recogniseForm(*lo, {});
    if (hiForm.half == SplitHalf::Lo && loForm.half == SplitHalf::Hi) {
        return session.fail(exitRefused, quotedName(options.hi) + " is the lo half and " +
                                             quotedName(options.lo) +
                                             " the hi half: give the hi half first. Nothing "
                                             "written.");
    }
    ImageBytes merged = *mergeHiLo(*hi, *lo);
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
    const std::string conclusion = quotedName(options.output) + ": written and read back: the " +
                                   sizeText(merged.size()) + " image of the hi half " +
                                   quotedName(options.hi) + " and the lo half " +
                                   quotedName(options.lo);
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
        "merge", "Write the plain image that a hi and a lo file of a 32-bit machine make");
    app->add_option("HI", options->hi, "The hi half (bytes 0-1 of every longword)")->required();
    app->add_option("LO", options->lo, "The lo half (bytes 2-3 of every longword)")->required();
    app->add_option("-o,--output", options->output, "The plain image to write")
        ->required()
        ->type_name("OUT");
    app->add_flag("--force", options->force, "Let -o replace a file that exists");
    return {app, [options](Session& session) { return runMerge(*options, session); }};
}

}  // namespace vindle::rom
