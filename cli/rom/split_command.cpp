// SPDX-License-Identifier: MIT
// vindle-rom split: the hi and lo files for the two 16-bit chips of a 32-bit machine.
#include <CLI/CLI.hpp>
#include <memory>

#include "cli/rom/commands.h"
#include "forms/split.h"

namespace vindle::rom {

namespace {

struct SplitOptions {
    std::string input;
    std::string prefix;
    bool force = false;
};

int runSplit(const SplitOptions& options, Session& session) {
    const std::optional<InputImage> image = session.readPlainImage(options.input);
    if (!image) return session.status();
    SplitPair pair = splitHiLo(image->bytes);
    const std::string hiPath = options.prefix + "_hi.bin";
    const std::string loPath = options.prefix + "_lo.bin";
    const std::string conclusion = quotedName(hiPath) + " and " + quotedName(loPath) +
                                   ": written and read back: the hi and lo halves (" +
                                   sizeText(pair.hi.size()) + " each) of " +
                                   quotedName(options.input) + " for a 32-bit machine";
    const Bytes intended(image->bytes);
    return session.writeProven(
        {{hiPath, std::move(pair.hi)}, {loPath, std::move(pair.lo)}}, options.force,
        [&](std::span<const Bytes> files) {
            return provePair(hiPath, files[0], loPath, files[1], intended);
        },
        conclusion);
}

}  // namespace

Command addSplitCommand(CLI::App& program) {
    auto options = std::make_shared<SplitOptions>();
    CLI::App* app = program.add_subcommand(
        "split",
        "Write the hi and lo files for a 32-bit machine (A1200, A3000, A4000): PREFIX_hi.bin holds "
        "bytes 0-1 and PREFIX_lo.bin bytes 2-3 of every 32-bit longword");
    app->add_option("IN", options->input, "The plain image")->required();
    app->add_option("-o,--output", options->prefix,
                    "The start of the two file names: PREFIX_hi.bin and PREFIX_lo.bin")
        ->required()
        ->type_name("PREFIX");
    app->add_flag("--force", options->force, "Let -o replace files that exist");
    return {app, [options](Session& session) { return runSplit(*options, session); }};
}

}  // namespace vindle::rom
