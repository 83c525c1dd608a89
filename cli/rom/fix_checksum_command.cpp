// SPDX-License-Identifier: MIT
// vindle-rom fix-checksum: a patched image made self-consistent again.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <memory>

#include "cli/rom/commands.h"
#include "cli/text_line.h"
#include "forms/checksum_fix.h"

namespace vindle::rom {

namespace {

struct FixOptions {
    std::string input;
    std::string output;
    bool force = false;
    bool anyRom = false;
};

std::string hex8(std::uint32_t value) {
    char text[12];
    std::snprintf(text, sizeof text, "%08X", value);
    return text;
}

int runFix(const FixOptions& options, Session& session) {
    session.takeAnyRom(options.anyRom);
    // What a patcher asks for is a ROM checksum that is right: a result that is no longer a known
    // variant is still written as asked, and the line below says so.
    session.countSignedImages();
    session.noteInput(options.input);
    const std::optional<ImageBytes> file = session.readFile(options.input, maxFormFileSize);
    if (!file) return session.status();
    const AnalysisOutcome before = analyseImageBytes(*file);
    Outcome<ImageBytes> fixed = fixRomChecksum(*file);
    if (!fixed.succeeded()) {
        return session.fail(exitRefused, cli::textLine(options.input, before) + " (" +
                                             fixed.failureText() + "). Nothing written.");
    }
    const AnalysisOutcome after = analyseImageBytes(fixed.value());
    if (!after.succeeded() && !isSignedImage(fixed.value())) {
        const RecognisedForm form = recogniseForm(*file, {});
        if (form.status != FormStatus::NotRecognised) {
            return session.fail(exitRefused, quotedName(options.input) + " is " +
                                                 describeForm(form) +
                                                 ", not a plain image: write its plain image "
                                                 "first with vindle-rom plain. Nothing written.");
        }
    }

    const std::size_t wordAt = storedChecksumOffset(file->size());
    const std::uint32_t oldWord = be32(*file, wordAt);
    const std::uint32_t newWord = be32(fixed.value(), wordAt);
    std::string conclusion =
        quotedName(options.output) + ": written and read back: " + quotedName(options.input);
    conclusion += oldWord == newWord
                      ? ", whose ROM checksum was already right, as it is"
                      : " with its stored checksum " + hex8(oldWord) + " set to " + hex8(newWord);
    const ImageBytes intended = fixed.value();
    const int status =
        session.writePlainImage(options.output, std::move(fixed).value(), options.force, conclusion);
    // Said only of a file that was written: one the analysis refuses and that shows no signature
    // with a right sum is no Kickstart, and its refusal is the one message.
    if (status != exitError && !after.succeeded() && isSignedImage(intended)) {
        std::string text = quotedName(options.output) + ": its ROM checksum is right now, but ";
        text += before.succeeded()
                    ? "the stored checksum " + hex8(newWord) +
                          " is no longer a known variant of its release, " +
                          std::string(before.value().effectiveEntry.versionLabel)
                    : "it is no Kickstart of the catalogue";
        text += ", so the analysis refuses it, as it will in the window and in vindle-check";
        session.print(text);
    }
    return status;
}

}  // namespace

Command addFixChecksumCommand(CLI::App& program) {
    auto options = std::make_shared<FixOptions>();
    CLI::App* app = program.add_subcommand(
        "fix-checksum",
        "Write the image with its stored ROM checksum word set so that the ROM checksum is right "
        "again, for a patched image; the input is never changed");
    app->add_option("IN", options->input, "The plain image")->required();
    app->add_option("-o,--output", options->output, "The image to write")
        ->required()
        ->type_name("OUT");
    addAnyRomFlag(*app, options->anyRom);
    app->add_flag("--force", options->force, "Let -o replace a file that exists");
    return {app, [options](Session& session) { return runFix(*options, session); }};
}

}  // namespace vindle::rom
