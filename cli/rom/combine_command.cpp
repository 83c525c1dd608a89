// SPDX-License-Identifier: MIT
// vindle-rom combine: a 1 MB custom Kickstart from an extension ROM and a 512 KB Kickstart.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <memory>

#include "cli/rom/commands.h"

namespace vindle::rom {

namespace {

struct CombineOptions {
    std::string extension;
    std::string kickstart;
    std::string output;
    bool force = false;
    bool anyRom = false;
};

bool isKickstart(Bytes bytes) {
    return isImageSize(bytes.size()) &&
           (analyseImageBytes(ImageBytes(bytes.begin(), bytes.end())).succeeded() ||
            isSignedImage(bytes));
}

int runCombine(const CombineOptions& options, Session& session) {
    session.takeAnyRom(options.anyRom);
    session.noteInput(options.extension);
    const std::optional<ImageBytes> extension =
        session.readFile(options.extension, maxFormFileSize);
    if (!extension) return session.status();
    session.noteInput(options.kickstart);
    const std::optional<ImageBytes> main = session.readFile(options.kickstart, maxFormFileSize);
    if (!main) return session.status();

    // The analysis takes a 1 MB image as the extension ROM in its lower half and the Kickstart in
    // its upper half, where the Amiga maps them (0xE00000 and 0xF80000).
    if (!isKickstart(*main) && extension->size() == imageSize512K && isKickstart(*extension)) {
        return session.fail(exitRefused, quotedName(options.kickstart) + " is no Kickstart, but " +
                                             quotedName(options.extension) +
                                             " is: give the extension ROM first, then the "
                                             "Kickstart. Nothing written.");
    }
    if (extension->size() != imageSize512K) {
        return session.fail(exitRefused, quotedName(options.extension) + " (" +
                                             sizeText(extension->size()) +
                                             ") is not a 512 kB extension ROM: the lower half of "
                                             "a 1 MB image holds one. Nothing written.");
    }
    const std::optional<InputImage> kickstart = session.readPlainImage(options.kickstart);
    if (!kickstart) return session.status();
    if (kickstart->bytes.size() != imageSize512K) {
        return session.fail(exitRefused, quotedName(options.kickstart) + " (" +
                                             sizeText(kickstart->bytes.size()) +
                                             ") is not a 512 kB Kickstart: the upper half of a 1 "
                                             "MB image holds one. Nothing written.");
    }
    ImageBytes image = *extension;
    image.insert(image.end(), kickstart->bytes.begin(), kickstart->bytes.end());
    // The point of the image is a custom Kickstart the analysis takes; halves that only sum right
    // are not one, unless --any-rom asks for a ROM that is not in the catalogue.
    // Such a ROM starts with the extension ROM's header signature and sums right over its upper
    // half, as the analysis would sum it.
    const AnalysisOutcome outcome = analyseImageBytes(image);
    const bool signedRom = hasKickstartSignature(image) && isSignedImage(image);
    if (!outcome.succeeded() && !(options.anyRom && signedRom)) {
        std::string reason = outcome.failureText();
        std::ranges::replace(reason, '\n', ' ');
        std::string text = quotedName(options.extension) + " and " +
                           quotedName(options.kickstart) +
                           " do not make a 1 MB Kickstart: the analysis refuses it: " + reason;
        if (!options.anyRom && signedRom) {
            text += " It has a Kickstart header signature and a right ROM checksum: give "
                    "--any-rom to write it all the same.";
        }
        return session.fail(exitRefused, text + " Nothing written.");
    }
    const std::string conclusion = quotedName(options.output) +
                                   ": written and read back: a 1 MB custom Kickstart, the "
                                   "extension ROM " +
                                   quotedName(options.extension) +
                                   " in the lower half and the Kickstart " +
                                   quotedName(options.kickstart) + " in the upper half";
    return session.writePlainImage(options.output, std::move(image), options.force, conclusion);
}

}  // namespace

Command addCombineCommand(CLI::App& program) {
    auto options = std::make_shared<CombineOptions>();
    CLI::App* app = program.add_subcommand(
        "combine",
        "Write a 1 MB custom Kickstart: the extension ROM in the lower half, the 512 KB Kickstart "
        "in the upper half");
    app->add_option("EXT", options->extension, "The 512 KB extension ROM")->required();
    app->add_option("MAIN", options->kickstart, "The 512 KB Kickstart")->required();
    app->add_option("-o,--output", options->output, "The 1 MB image to write")
        ->required()
        ->type_name("OUT");
    addAnyRomFlag(*app, options->anyRom);
    app->add_flag("--force", options->force, "Let -o replace a file that exists");
    return {app, [options](Session& session) { return runCombine(*options, session); }};
}

}  // namespace vindle::rom
