// SPDX-License-Identifier: MIT
// vindle-rom split: the hi and lo files for the two 16-bit chips of a 32-bit machine, or the even
// and odd files for two 8-bit chips.
#include <CLI/CLI.hpp>
#include <memory>

#include "cli/rom/commands.h"
#include "forms/combined.h"
#include "forms/even_odd.h"
#include "forms/repeated.h"
#include "forms/split.h"

namespace vindle::rom {

namespace {

// Splits one plain image into two half images and writes them as a proven pair of files.
// addSplitCommand binds the command line to one SplitOptions and returns the action that later
// passes it to runSplit. There the image is read, halved by longword or by word, repeated when a
// chip is named, and handed to Session::writeProven. The session carries the exit status and the
// messages, so a failed step ends the run with the status it gives.
struct SplitOptions {
    std::string input;
    std::string prefix;
    std::string chip;
    bool bytes = false;
    bool force = false;
    bool anyRom = false;
};

int runSplit(const SplitOptions& options, Session& session) {
    session.takeAnyRom(options.anyRom);
    // Stays empty when no chip is named, and an empty name counts as none. The name is looked up
    // before the input is read, so a wrong one ends with status 2 at once.
    std::optional<EpromChip> chip;
    if (!options.chip.empty()) {
        chip = findEpromChip(options.chip);
        if (!chip) {
            return session.fail(exitError,
                                "no chip " + options.chip + ": the chips are " + chipList());
        }
    }
    const std::optional<InputImage> image = session.readPlainImage(options.input);
    // readPlainImage has already told the reason and set the status, so it is only passed on.
    if (!image) return session.status();
    const PairKind kind = options.bytes ? PairKind::EvenOdd : PairKind::HiLo;
    ImageBytes first;
    ImageBytes second;
    if (kind == PairKind::HiLo) {
        // The bytes 11 14 4E F9 give hi 11 14 and lo 4E F9; with --bytes they give even 11 4E and
        // odd 14 F9.
        SplitPair pair = splitHiLo(image->bytes);
        first = std::move(pair.hi);
        second = std::move(pair.lo);
    } else {
        EvenOddPair pair = splitEvenOdd(image->bytes);
        first = std::move(pair.even);
        second = std::move(pair.odd);
    }
    // Taken before the halves are repeated, because the fit test, the number of copies and the
    // conclusion all need the size of a single half.
    const std::size_t halfSize = first.size();
    std::size_t copies = 1;
    if (chip) {
        if (chip->size < halfSize) {
            return session.fail(exitRefused, "each half of " + quotedName(options.input) + " (" +
                                                 sizeText(halfSize) + ") does not fit a " +
                                                 std::string(chip->name) + " (" +
                                                 sizeText(chip->size) + "). Nothing written.");
        }
        // A 512 KB image has halves of 256 KB, so a 512 KB chip takes 2 copies and a 256 KB chip
        // takes 1.
        copies = chip->size / halfSize;
        first = repeatImage(first, copies);
        second = repeatImage(second, copies);
    }
    const bool hiLo = kind == PairKind::HiLo;
    const std::string firstPath = options.prefix + (hiLo ? "_hi.bin" : "_even.bin");
    const std::string secondPath = options.prefix + (hiLo ? "_lo.bin" : "_odd.bin");
    std::string conclusion = quotedName(firstPath) + " and " + quotedName(secondPath) +
                             ": written and read back: the " +
                             (hiLo ? "hi and lo" : "even and odd") + " halves (" +
                             sizeText(halfSize) + " each) of " + quotedName(options.input) +
                             (hiLo ? " for a 32-bit machine" : " for two 8-bit chips");
    // More than one copy implies that a chip was named, so chip can be read here.
    if (copies > 1) {
        conclusion += ", each written " + std::to_string(copies) + " times to fill a " +
                      std::string(chip->name) + " (" + sizeText(chip->size) + ")";
    }
    const Bytes intended(image->bytes);
    return session.writeProven(
        {{firstPath, std::move(first)}, {secondPath, std::move(second)}}, options.force,
        [&](std::span<const Bytes> files) {
            // The files come in the order of the outputs, first half then second. The proof must
            // use them and not first and second, whose bytes have been moved into the outputs.
            return provePair(kind, firstPath, files[0], secondPath, files[1], intended, copies);
        },
        conclusion);
}

}  // namespace

// The parser fills the fields through references after this function has returned. The action
// therefore shares ownership of the options, and it must run only after parsing.
Command addSplitCommand(CLI::App& program) {
    auto options = std::make_shared<SplitOptions>();
    CLI::App* app = program.add_subcommand(
        "split",
        "Write the hi and lo files for a 32-bit machine (A1200, A3000, A4000): PREFIX_hi.bin holds "
        "bytes 0-1 and PREFIX_lo.bin bytes 2-3 of every 32-bit longword; with --bytes the even "
        "and odd files for two 8-bit chips");
    app->add_option("IN", options->input, "The plain image")->required();
    app->add_option("-o,--output", options->prefix,
                    "The start of the two file names: PREFIX_hi.bin and PREFIX_lo.bin, or "
                    "PREFIX_even.bin and PREFIX_odd.bin")
        ->required()
        ->type_name("PREFIX");
    app->add_flag("--bytes", options->bytes,
                  "Write the even and odd files for two 8-bit chips: PREFIX_even.bin holds byte 0 "
                  "and PREFIX_odd.bin byte 1 of every 16-bit word");
    app->add_option("--chip", options->chip,
                    "Write each half as many times as fills this EPROM: " + chipList())
        ->type_name("NAME");
    addAnyRomFlag(*app, options->anyRom);
    app->add_flag("--force", options->force, "Let -o replace files that exist");
    return {app, [options](Session& session) { return runSplit(*options, session); }};
}

}  // namespace vindle::rom
