// SPDX-License-Identifier: MIT
// vindle-rom eprom: one file for a 16-bit EPROM, one Kickstart or a switcher of several.
#include <CLI/CLI.hpp>
#include <bit>
#include <memory>

#include "cli/rom/commands.h"
#include "forms/byte_swap.h"
#include "forms/cd32_order.h"
#include "forms/combined.h"
#include "forms/repeated.h"

namespace vindle::rom {

namespace {

// Builds the single file for a 16-bit EPROM, either from images in equal slots or from one image
// in the CD32 chip's order. addEpromCommand binds the options to the parser and returns a call to
// runEprom, which finds the chip and hands the cd32 layout to runCd32. Each of the two reads its
// images through the session, checks them against the chip, builds the file in memory and ends in
// writeProven, with a callback that checks the bytes against the images that were read. The
// refusals made here all come before that call, so they leave the output untouched.
struct EpromOptions {
    std::vector<std::string> inputs;
    std::string output;
    std::string chip;
    std::string layout = "slots";
    bool swap = false;
    bool force = false;
    bool anyRom = false;
};

// One 1 MB image in the CD32 chip's order, written as many times as fills the chip.
int runCd32(const EpromOptions& options, const EpromChip& chip, Session& session) {
    // runEprom branches here before its own test of the number of images, so the number is checked
    // again for this layout.
    if (options.inputs.size() != 1) {
        return session.fail(exitRefused,
                            "the CD32 chip's order holds one 1 MB image; " +
                                std::to_string(options.inputs.size()) +
                                " were given. Nothing written.");
    }
    const std::optional<InputImage> image = session.readPlainImage(options.inputs[0]);
    if (!image) return session.status();
    const std::string chipText = "a " + std::string(chip.name) + " (" + sizeText(chip.size) + ")";
    if (image->bytes.size() != imageSize1M) {
        return session.fail(exitRefused, quotedName(image->path) + " (" +
                                             sizeText(image->bytes.size()) +
                                             ") is no 1 MB image: the CD32 chip's order is that "
                                             "of a 1 MB ROM. Nothing written.");
    }
    // This must come before the division below: on a 512 KB chip copies would be 0 and the file
    // would hold no image.
    if (chip.size < imageSize1M) {
        return session.fail(exitRefused, quotedName(image->path) + " (1 MB) does not fit " +
                                             chipText +
                                             ". Nothing written.");
    }
    const std::size_t copies = chip.size / imageSize1M;
    // The image is reordered first and then repeated, so that each 1 MB of the chip is a complete
    // image with its hi words in the first half and its lo words in the second. Repeating first
    // would spread the hi words over the first half of the whole chip.
    ImageBytes file = repeatImage(toCd32Order(image->bytes), copies);
    if (options.swap) file = byteSwap(file);
    std::string conclusion = quotedName(options.output) + ": written and read back: " +
                             chipText + " file, " + quotedName(image->path) +
                             " in the CD32 chip's order";
    if (copies > 1) conclusion += ", written " + std::to_string(copies) + " times";
    if (options.swap) conclusion += ", byte-swapped";
    const std::string label = options.output;
    // A view into image, which the callback below captures by reference: image must stay unchanged
    // until writeProven returns.
    const Bytes intended(image->bytes);
    const bool swapped = options.swap;
    // The callback is given the image as it was read and the number of copies, not the file built
    // above, which has been moved away by then.
    return session.writeProven(
        {{options.output, std::move(file)}}, options.force,
        [&](std::span<const Bytes> files) {
            return proveCd32(label, files[0], swapped, intended, copies);
        },
        conclusion);
}

// The recognition looks for switchers of 2, 4 or 8 slots.
constexpr std::size_t maxImages = 8;

int runEprom(const EpromOptions& options, Session& session) {
    // Set before the branch on the layout, so that both layouts read their images under the same
    // rule.
    session.takeAnyRom(options.anyRom);
    const std::optional<EpromChip> chip = findEpromChip(options.chip);
    if (!chip) {
        return session.fail(exitError, "no chip " + options.chip + ": the chips are " + chipList());
    }
    if (options.layout == "cd32") return runCd32(options, *chip, session);
    const std::size_t count = options.inputs.size();
    // A number with a single bit set is a power of two, so with the upper limit just 1, 2, 4 and 8
    // pass: 3 and 6 are refused, and so is 0, which has no bit set.
    if (count > maxImages || !std::has_single_bit(count)) {
        return session.fail(exitRefused,
                            std::to_string(count) +
                                " images cannot share a chip: its slots are equal, 1, 2, 4 or 8 of "
                                "them; give an image twice to fill a slot. Nothing written.");
    }
    std::vector<InputImage> images;
    for (const std::string& path : options.inputs) {
        std::optional<InputImage> image = session.readPlainImage(path);
        if (!image) return session.status();
        images.push_back(std::move(*image));
    }
    // The chip is divided by the number of images given, whatever their sizes: two images on a 1
    // MB chip get 512 KB each.
    const std::size_t slot = chip->size / count;
    const std::string chipText = "a " + std::string(chip->name) + " (" + sizeText(chip->size) + ")";
    // All images are read before the first is measured. A wrong ROM sum counts against an image
    // only when it shares the chip; one image alone is written even so.
    for (const InputImage& image : images) {
        const std::string sized =
            quotedName(image.path) + " (" + sizeText(image.bytes.size()) + ")";
        // Tested before the slot, so that an image too large for the whole chip is not blamed on
        // its slot.
        if (image.bytes.size() > chip->size) {
            return session.fail(exitRefused,
                                sized + " does not fit " + chipText + ". Nothing written.");
        }
        // Reached only with several images, since one image has the whole chip as its slot. A 1 MB
        // image that is one of two on a 1 MB chip passes the test above and fails here, its slot
        // being 512 KB.
        if (image.bytes.size() > slot) {
            return session.fail(exitRefused,
                                sized + " does not fit its slot: " + std::to_string(count) +
                                    " images on " + chipText + " get " + sizeText(slot) +
                                    " each. Nothing written.");
        }
        // A switcher is read back slot by slot, and a slot counts only with a right ROM sum.
        if (count > 1 && !image.good() && !isSignedImage(image.bytes)) {
            return session.fail(exitRefused,
                                quotedName(image.path) +
                                    ": its ROM checksum is wrong, so its slot in a switcher could "
                                    "not be told from chance; set it with vindle-rom fix-checksum "
                                    "first. Nothing written.");
        }
    }

    // spans and slots hold views into images, so images must not grow or change from here until
    // writeProven returns. spans is what the file is made from, slots what it is checked against.
    std::vector<Bytes> spans;
    std::vector<SlotIntent> slots;
    for (std::size_t k = 0; k < count; ++k) {
        spans.emplace_back(images[k].bytes);
        // The last two values are the slot's start and length: with 4 images on a 1 MB chip, k = 2
        // starts at 512 KB and is 256 KB long.
        slots.push_back({images[k].path, Bytes(images[k].bytes), k * slot, slot});
    }
    Outcome<ImageBytes> file = makeEpromFile(spans, *chip, options.swap);
    if (!file.succeeded()) {
        return session.fail(exitRefused, file.failureText() + ". Nothing written.");
    }

    std::string conclusion =
        quotedName(options.output) + ": written and read back: " + chipText + " file, ";
    if (count == 1) {
        // The checks above make this at least 1: a 512 KB image gives 1 on a 512 KB chip and 2 on
        // a 1 MB chip.
        const std::size_t times = chip->size / images[0].bytes.size();
        conclusion += times == 1 ? quotedName(images[0].path) + " as it is"
                                 : quotedName(images[0].path) + " written " +
                                       std::to_string(times) + " times";
    } else {
        conclusion += "a switcher of " + std::to_string(count) + " images in slots of " +
                      sizeText(slot) + ":";
        for (std::size_t k = 0; k < count; ++k)
            conclusion += " " + std::to_string(k + 1) + " " + quotedName(images[k].path);
    }
    if (options.swap) conclusion += ", byte-swapped";

    // True only when the file should equal the image byte for byte. A repeated or swapped image is
    // checked by slots, even when it is the only one.
    const bool plainFile = count == 1 && images[0].bytes.size() == chip->size && !options.swap;
    const std::string label = options.output;
    const bool swapped = options.swap;
    // The conclusion says "written and read back", so it is handed over with the proof instead of
    // being reported here.
    return session.writeProven(
        {{options.output, std::move(file).value()}}, options.force,
        [&](std::span<const Bytes> files) {
            return plainFile ? provePlain(label, files[0], slots[0].image)
                             : proveSlots(label, files[0], swapped, slots);
        },
        conclusion);
}

}  // namespace

// The parser keeps a reference to anyRom and sets it while parsing, so the variable must outlive
// the parser's run.
void addAnyRomFlag(CLI::App& app, bool& anyRom) {
    app.add_flag("--any-rom", anyRom,
                 "Take and count as good an image the analysis refuses but that has a Kickstart "
                 "header signature and a right ROM checksum (a ROM that is not in the catalogue)");
}

// Follows the order of epromChips and serves both the help text and the message for an unknown
// chip, so the two cannot disagree.
std::string chipList() {
    std::string text;
    for (const EpromChip& chip : epromChips) {
        if (!text.empty()) text += ", ";
        text += std::string(chip.name) + " (" + sizeText(chip.size) + ")";
    }
    return text;
}

Command addEpromCommand(CLI::App& program) {
    // The options are shared because parsing fills them after this function has returned; the copy
    // of the pointer in the returned call keeps them alive until the command has run.
    auto options = std::make_shared<EpromOptions>();
    CLI::App* app = program.add_subcommand(
        "eprom",
        "Write one file for a 16-bit EPROM: each image repeated to fill its slot, the images "
        "filling the chip in order (a switcher)");
    app->add_option("IN", options->inputs, "The plain images, 1, 2, 4 or 8 of them, in slot order")
        ->required();
    app->add_option("-o,--output", options->output, "The EPROM file to write")
        ->required()
        ->type_name("OUT");
    // The parser takes any name here; an unknown one is turned away by runEprom.
    app->add_option("--chip", options->chip, "The EPROM: " + chipList())
        ->required()
        ->type_name("NAME");
    // The parser lets only these two names through, so runEprom compares with "cd32" alone and
    // takes everything else as slots.
    app->add_option("--layout", options->layout,
                    "slots: the images in equal slots, each repeated to fill its slot (the "
                    "default); cd32: one 1 MB image in the CD32 chip's order, the hi words of "
                    "every longword in the first half, the lo words in the second, each "
                    "byte-swapped")
        ->check(CLI::IsMember({"slots", "cd32"}))
        ->type_name("LAYOUT");
    addAnyRomFlag(*app, options->anyRom);
    app->add_flag("--swap", options->swap,
                  "Write the file byte-swapped, for programmers that want the bytes of every "
                  "16-bit word exchanged");
    app->add_flag("--force", options->force, "Let -o replace a file that exists");
    return {app, [options](Session& session) { return runEprom(*options, session); }};
}

}  // namespace vindle::rom
