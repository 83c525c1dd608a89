// SPDX-License-Identifier: MIT
#include "cli/rom/rom_core.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "base/output_file.h"
#include "base/platform/file_identity.h"
#include "base/platform/files.h"
#include "cli/file_line.h"
#include "cli/form_report.h"
#include "cli/system_text.h"
#include "cli/text_line.h"
#include "forms/even_odd.h"
#include "forms/split.h"

namespace vindle::rom {

namespace {

// Proves output files against what was intended and puts them in place only once the proof holds.
// Each prove function analyses and recognises the bytes it is given and returns a Proof: the lines
// to show, whether it is proven, and how good the images are. Session::writeProven runs such a
// prover twice, on the bytes in memory and on staged files read back from disk, before it commits.
// Session also keeps the state the commands share: the inputs that must not be overwritten, the
// choices about signed images, and an exit status that only rises.
constexpr std::string_view writeCaption = "vindle-rom";

// Two names that lead to one file, whatever links lie between.
bool sameFile(const std::string& a, const std::string& b) {
    // One check for a value is enough: if a has an identity and b has none, the comparison is
    // false. Two names of files that do not exist yet are therefore never the same here, and
    // callers must compare the paths as well.
    const std::optional<FileIdentity> first = fileIdentity(a);
    return first && first == fileIdentity(b);
}

bool sameBytes(Bytes a, Bytes b) {
    // Differing lengths count as unequal, so a truncated file does not pass as a match for its
    // beginning.
    return std::ranges::equal(a, b);
}

bool good(const AnalysisOutcome& outcome) {
    // Only a Bad verdict spoils an accepted image; one without a checksum to verify still counts
    // as good.
    return outcome.succeeded() && outcome.value().verdict != ChecksumVerdict::Bad;
}

// Refused by the analysis, but with a Kickstart header signature and a right ROM checksum.
bool signedButRefused(const AnalysisOutcome& outcome, Bytes image) {
    // An image that the analysis accepts with a bad checksum does not match, so --any-rom cannot
    // lift it to the level of a good one.
    return !outcome.succeeded() && isSignedImage(image);
}

std::string errnoText(int error) {
    // Copied into a string at once, because a later strerror call may overwrite the text it points
    // to.
    return std::strerror(error);
}

}  // namespace

bool InputImage::good() const {
    // The namespace is needed: inside the member, a bare good would find the member itself and
    // hide the free function.
    return rom::good(outcome);
}

std::string formAddition(std::string_view label, const RecognisedForm& form) {
    cli::FormFinding finding;
    finding.form = form;
    return cli::formLineAddition(label, finding, {}, false);
}

// The checks run from the strictest down: same bytes, accepted by the analysis, mistaken for
// another form, and last a signature with a right sum. The analysis line is stored before any of
// them, so that a failed proof still has something to show.
Proof provePlain(std::string_view label, Bytes file, Bytes intended) {
    Proof proof;
    const AnalysisOutcome outcome = analyseImageBytes(ImageBytes(file.begin(), file.end()));
    proof.lines.push_back(cli::textLine(label, outcome));
    if (!sameBytes(file, intended)) {
        proof.why = quotedName(label) + " does not read back as the image intended";
        return proof;
    }
    // Proven means only that the file is what was asked for. An accepted image with a Bad checksum
    // is proven with allGood and allSigned false: it is written, but the command ends with
    // exitRefused.
    if (outcome.succeeded()) {
        proof.proven = true;
        proof.allGood = good(outcome);
        proof.allSigned = proof.allGood;
        return proof;
    }
    // No key is passed, so the file is judged by its bytes alone. A form found here fails the
    // proof, since readers would decode the file and not take it as it is.
    const RecognisedForm form = recogniseForm(file, {});
    if (form.status != FormStatus::NotRecognised) {
        proof.lines.back() += formAddition(label, form);
        proof.why = quotedName(label) + " would be taken for " + describeForm(form) +
                    ", not for a plain image";
        return proof;
    }
    if (!isSignedImage(file)) {
        proof.why = quotedName(label) +
                    " would be no Kickstart: the analysis refuses it, and it shows no header "
                    "signature with a right ROM checksum";
        return proof;
    }
    // allGood stays false on this path; the writer counts such a file as a success only if signed
    // images were asked for.
    proof.proven = true;
    proof.allSigned = true;
    proof.signedOnly.push_back(quotedName(label));
    return proof;
}

// Proves an EPROM file by having the recognition take it apart again and finding every intended
// slot among the images it reports. Repetition and several images are expected; any other step, or
// a byte order unlike the one asked for, fails the proof.
Proof proveSlots(std::string_view label, Bytes file, bool byteSwapped,
                 std::span<const SlotIntent> slots) {
    Proof proof;
    const AnalysisOutcome asGiven = analyseImageBytes(ImageBytes(file.begin(), file.end()));
    proof.lines.push_back(cli::textLine(label, asGiven));
    const RecognisedForm form = recogniseForm(file, {});
    proof.lines.back() += formAddition(label, form);
    if (form.status != FormStatus::Recognised) {
        proof.why = quotedName(label) + " would be read as " + describeForm(form);
        return proof;
    }
    const bool otherForm = form.has(FormStep::Encrypted) || form.has(FormStep::HalvesExchanged) ||
                           form.has(FormStep::SplitHalf) || form.has(FormStep::EvenOddHalf) ||
                           form.has(FormStep::Cd32Order);
    if (otherForm || form.has(FormStep::ByteSwapped) != byteSwapped) {
        proof.why = quotedName(label) + " would be read as " + describeForm(form) +
                    (byteSwapped ? ", not as a byte-swapped EPROM file" : ", not as an EPROM file");
        return proof;
    }
    for (std::size_t k = 0; k < slots.size(); ++k) {
        const SlotIntent& slot = slots[k];
        // The image the recognition found whose copies cover this slot, copy for copy.
        const auto covers = [&](const PlainImage& image) {
            // Example: a 0x40000-byte image found at offset 0 with repeatCount 2 covers a slot at
            // 0x40000 of size 0x40000, as 0x40000 is a multiple of the size and the slot ends at
            // 0x80000, the end of the copies. A slot at 0x20000 would begin in the middle of a
            // copy and fail. The offsets are compared before they are subtracted, because the
            // unsigned difference would wrap.
            const std::size_t size = image.bytes.size();
            return size == slot.image.size() && image.offset <= slot.offset &&
                   (slot.offset - image.offset) % size == 0 &&
                   slot.offset + slot.slotSize <= image.offset + size * image.repeatCount &&
                   sameBytes(image.bytes, slot.image);
        };
        if (std::ranges::none_of(form.images, covers)) {
            proof.why = quotedName(label) + " would not give back " + quotedName(slot.source) +
                        " in slot " + std::to_string(k + 1) + " at " + offsetText(slot.offset);
            return proof;
        }
    }
    proof.proven = true;
    proof.allGood = form.allImagesGood();
    // Each image may pass in its own way, good or merely signed, so one bad image among several is
    // enough to clear allSigned.
    proof.allSigned = std::ranges::all_of(form.images, [](const PlainImage& image) {
        return good(image.outcome) || signedButRefused(image.outcome, image.bytes);
    });
    // The label goes in once for the whole file, however many of its images are only signed.
    if (proof.allSigned && !proof.allGood) proof.signedOnly.push_back(quotedName(label));
    return proof;
}

Proof proveCd32(std::string_view label, Bytes file, bool byteSwapped, Bytes intended,
                std::size_t copies) {
    Proof proof;
    const AnalysisOutcome asGiven = analyseImageBytes(ImageBytes(file.begin(), file.end()));
    proof.lines.push_back(cli::textLine(label, asGiven));
    const RecognisedForm form = recogniseForm(file, {});
    proof.lines.back() += formAddition(label, form);
    // Counting the steps rules out any beyond those intended: a byte-swapped file of 2 copies must
    // show exactly 1 + 1 + 1 = 3, an unswapped single copy exactly 1. A single copy is reported
    // with repeatCount 0, hence the mapping of copies 1 to 0.
    const bool asIntended = form.status == FormStatus::Recognised &&
                            form.has(FormStep::Cd32Order) &&
                            form.has(FormStep::ByteSwapped) == byteSwapped &&
                            form.steps.size() == 1u + (byteSwapped ? 1u : 0u) + (copies > 1 ? 1u : 0u) &&
                            form.repeatCount == (copies > 1 ? copies : 0) &&
                            form.images.size() == 1 && sameBytes(form.images[0].bytes, intended);
    if (!asIntended) {
        proof.why = std::string(label) + " would be read as " + describeForm(form) +
                    ", not as the image intended in the CD32 chip's order";
        return proof;
    }
    // Taking the first image is valid only because the test above required exactly one.
    const PlainImage& image = form.images[0];
    proof.proven = true;
    proof.allGood = good(image.outcome);
    proof.allSigned = proof.allGood || signedButRefused(image.outcome, image.bytes);
    if (proof.allSigned && !proof.allGood) proof.signedOnly.push_back(quotedName(label));
    return proof;
}

// Proves the two files of a pair one by one and then together. Each must be recognised as its own
// half of an image of the intended size, and the two must merge to exactly that image. The halves
// are checked apart because the merge alone would not show that a file is recognised for what it
// is.
Proof provePair(PairKind kind, std::string_view firstLabel, Bytes first,
                std::string_view secondLabel, Bytes second, Bytes intended, std::size_t copies) {
    Proof proof;
    const std::string_view labels[2] = {firstLabel, secondLabel};
    const Bytes files[2] = {first, second};
    // Indexed like labels and files: the first file must be the hi or even half, the second the lo
    // or odd one, so a pair written in the wrong order fails.
    const SplitHalf which[2] = {kind == PairKind::HiLo ? SplitHalf::Hi : SplitHalf::Even,
                                kind == PairKind::HiLo ? SplitHalf::Lo : SplitHalf::Odd};
    Bytes halves[2];
    // Both files are always gone through, so that a failed proof shows a line for each; the reason
    // kept is that of the first to fail.
    for (int k = 0; k < 2; ++k) {
        proof.lines.push_back(cli::textLine(
            labels[k], analyseImageBytes(ImageBytes(files[k].begin(), files[k].end()))));
        const RecognisedForm form = recogniseForm(files[k], {});
        proof.lines.back() += formAddition(labels[k], form);
        // Reduced to one copy of the half, so that the merge below gives an image of the intended
        // size even when the chips were filled by repetition.
        halves[k] = halfCopy(files[k], form);
        const bool named = form.status == FormStatus::HalfOnly && form.half == which[k] &&
                           form.wholeSize == intended.size() &&
                           form.repeatCount == (copies > 1 ? copies : 0);
        if (!named && proof.why.empty()) {
            proof.why = quotedName(labels[k]) + " would not be recognised as the " +
                        std::string(halfName(which[k])) + " half of a " +
                        sizeText(intended.size()) + " image";
            if (copies > 1) proof.why += ", written " + std::to_string(copies) + " times";
        }
    }
    const std::optional<ImageBytes> merged = mergePair(kind, halves[0], halves[1]);
    const std::string pairLabel = quotedName(firstLabel) + " + " + quotedName(secondLabel);
    // A missing merge gets its own reason only if neither half has already given a better one.
    if (!merged) {
        if (proof.why.empty())
            proof.why = quotedName(pairLabel) + " would not merge: different lengths";
        return proof;
    }
    const AnalysisOutcome outcome = analyseImageBytes(*merged);
    // As vindle-check --merge prints it.
    proof.pairLine = cli::textLine(pairLabel, outcome);
    std::string how = kind == PairKind::EvenOdd ? "an even/odd pair (the bytes of two 8-bit chips)" : "";
    if (copies > 1) {
        if (!how.empty()) how += "; ";
        how += "each half was written several times to fill its chip";
    }
    if (!how.empty()) proof.pairLine += "  =>  " + how;
    // Kept in two places: pairLine is printed after a successful write, while lines is what a
    // refusal shows.
    proof.lines.push_back(proof.pairLine);
    // A half's failure ends the proof only here, after the pair line has been added, so that the
    // refusal shows the merged reading too.
    if (!proof.why.empty()) return proof;
    if (!sameBytes(*merged, intended)) {
        proof.why = quotedName(pairLabel) + " would not merge to the image intended";
        return proof;
    }
    // Even the intended image fails if it is neither accepted nor signed: matching bytes alone do
    // not make it a Kickstart.
    if (!outcome.succeeded() && !isSignedImage(*merged)) {
        proof.why = quotedName(pairLabel) + " would merge to no Kickstart";
        return proof;
    }
    proof.proven = true;
    proof.allGood = good(outcome);
    proof.allSigned = proof.allGood || signedButRefused(outcome, *merged);
    if (proof.allSigned && !proof.allGood) proof.signedOnly.push_back(pairLabel);
    return proof;
}

void Session::print(std::string_view line) {
    // Names are quoted where a message names them (quotedName), as vindle-check quotes them.
    const std::string shown = std::string(line) + "\n";
    std::fwrite(shown.data(), 1, shown.size(), stdout);
}

int Session::fail(int status, std::string_view text) {
    // Flushed first so that lines already printed come out before the message when both streams
    // lead to the same place.
    std::fflush(stdout);
    const std::string shown = std::string(programName) + ": " + std::string(text) + "\n";
    std::fwrite(shown.data(), 1, shown.size(), stderr);
    // The session keeps the worst status, while the caller gets back the one it passed: after a 2,
    // a failure with 1 returns 1 and status_ stays 2.
    status_ = std::max(status_, status);
    return status;
}

std::optional<ImageBytes> Session::readFile(const std::string& path, std::uint64_t maxSize) {
    // A failure is reported right here, so a caller need only return status(); a message of its
    // own would be a second one.
    WholeFile read = readWholeFile(path, {.maxSize = maxSize});
    if (read.succeeded()) return std::move(read.bytes);
    reportReadFailure(path, read, maxSize);
    return std::nullopt;
}

void Session::reportReadFailure(const std::string& path, const WholeFile& read,
                                std::uint64_t maxSize) {
    // System error text is added only for the two failures to open or examine the file. A size
    // failure can be worded as "too large" because the session's own reads set an upper limit and
    // no lower one.
    switch (read.failure) {
        case FileReadFailure::CannotOpen:
            fail(exitError, quotedName(path) + ": cannot be opened for reading (" +
                                errnoText(read.systemError) + ")");
            return;
        case FileReadFailure::CannotExamine:
            fail(exitError,
                 quotedName(path) + ": cannot be read (" + errnoText(read.systemError) + ")");
            return;
        case FileReadFailure::Folder:
        case FileReadFailure::NotAFile:
            fail(exitError, quotedName(path) + ": not a regular file");
            return;
        case FileReadFailure::WrongSize:
            fail(exitError, quotedName(path) + ": too large (" + std::to_string(read.size) +
                                " bytes; at most " + std::to_string(maxSize) + ")");
            return;
        case FileReadFailure::OutOfMemory:
            fail(exitError, quotedName(path) + ": too large to hold in memory (" +
                                std::to_string(read.size) + " bytes)");
            return;
        case FileReadFailure::ReadError:
            fail(exitError, quotedName(path) + ": cannot be read to its end");
            return;
    }
}

std::optional<InputImage> Session::readPlainImage(const std::string& path) {
    // Noted even if the reading fails, so that the name is protected from the first moment it is
    // known.
    noteInput(path);
    std::optional<ImageBytes> bytes = readFile(path, maxFormFileSize);
    if (!bytes) return std::nullopt;
    AnalysisOutcome outcome = analyseImageBytes(*bytes);
    // An image with a bad checksum gets in too, as do signed ones the analysis refuses; the
    // outcome kept in the result tells them apart.
    if (outcome.succeeded() || isSignedImage(*bytes)) {
        return InputImage{path, std::move(*bytes), std::move(outcome)};
    }
    const RecognisedForm form = recogniseForm(*bytes, {});
    // A lone half is treated apart from the other forms, because no plain image can be made of it
    // without its partner.
    if (form.status == FormStatus::HalfOnly) {
        fail(exitRefused, quotedName(path) + " is " + describeForm(form) +
                              ": join the pair first with vindle-rom merge HI LO -o FILE");
    } else if (form.status != FormStatus::NotRecognised) {
        fail(exitRefused, quotedName(path) + " is " + describeForm(form) +
                              ", not a plain image: write its plain image first with vindle-rom "
                              "plain " +
                              quotedName(path) + " -o FILE");
    } else {
        fail(exitRefused, cli::textLine(path, outcome) + " (not a Kickstart image)");
    }
    return std::nullopt;
}

void Session::noteInput(const std::string& path) {
    inputs_.add(path);
}

namespace {

// Where an output goes: the file the named path leads to (through links, as the shared writer
// follows them) and whether it exists.
struct Target {
    // Kept as the user wrote it, for messages; reading, staging and comparing use the resolved
    // path.
    std::string named;
    std::string path;
    // Selects the write mode: a target that was absent at the check must not replace a file that
    // has turned up since.
    bool existed = false;
};

}  // namespace

int Session::writePlainImage(const std::string& path, ImageBytes image, bool force,
                             std::string_view conclusion) {
    // Copied before the image is moved into the output, since the prover needs it for both of its
    // runs. The lambda captures by reference, which holds because writeProven returns before these
    // locals end.
    const ImageBytes intended = image;
    return writeProven(
        {{path, std::move(image)}}, force,
        [&](std::span<const Bytes> files) { return provePlain(path, files[0], intended); },
        conclusion);
}

// Writes a set of files as all or nothing. The order matters: targets are checked before any work,
// the bytes proved in memory before the disk is touched, the staged copies proved before a target
// is replaced, and the targets read once more at the end. The prover gets the files in the order
// of outputs and must give a meaningful answer on both runs.
int Session::writeProven(std::vector<OutputFile> outputs, bool force, const Prover& prove,
                         std::string_view conclusion) {
    std::vector<Target> targets;
    for (const OutputFile& output : outputs) {
        Target target;
        target.named = output.path;
        target.path = output.path;
        platform::FileStatus info;
        // Links are not followed at first, so that a link is seen as one. It is then resolved and
        // info filled again from its target, which the checks below judge; without this, a link
        // could hide an input or a folder.
        if (platform::pathStatus(output.path, platform::Links::NotFollowed, info)) {
            if (info.kind == platform::FileKind::Link) {
                target.path = platform::resolveLinks(output.path);
                if (target.path.empty() ||
                    !platform::pathStatus(target.path, platform::Links::Followed, info)) {
                    return fail(exitError, quotedName(output.path) + ": a link to nothing");
                }
            }
            if (info.kind != platform::FileKind::Regular) {
                return fail(exitError, quotedName(output.path) +
                                           ": not a regular file (the file written must be read "
                                           "back to be proven)");
            }
            // Comes before the check of --force, so that the option cannot permit overwriting an
            // input.
            if (inputs_.includes(target.path)) {
                return fail(exitError, quotedName(output.path) +
                                           " is an input: an input is never written over");
            }
            if (!force) {
                return fail(exitError,
                            quotedName(output.path) + " exists; give --force to replace it");
            }
            target.existed = true;
        } else if (errno != ENOENT) {
            // Only "no such file" may go on as a new file; with any other error it is unknown
            // whether something is there.
            return fail(exitError, quotedName(output.path) + ": " + errnoText(errno));
        } else {
            // An empty folder means a bare file name, which goes into the current folder and needs
            // no check.
            const std::string folder = platform::folderAsWritten(output.path);
            platform::FileStatus folderInfo;
            if (!folder.empty() &&
                !(platform::pathStatus(folder, platform::Links::Followed, folderInfo) &&
                  folderInfo.kind == platform::FileKind::Folder)) {
                return fail(exitError, quotedName(output.path) + ": there is no folder " +
                                           quotedName(folder));
            }
        }
        for (const Target& other : targets) {
            // Comparing paths catches one new name given twice, which has no identity yet;
            // comparing identities catches an existing file reached by two names.
            if (other.path == target.path || sameFile(other.path, target.path)) {
                return fail(exitError, quotedName(output.path) + " is named twice");
            }
        }
        targets.push_back(std::move(target));
    }

    std::vector<Bytes> memory;
    for (const OutputFile& output : outputs)
        memory.emplace_back(output.bytes);
    // A dry run on the bytes in memory: what the inputs cannot make is refused with exitRefused
    // before a file is created, along with the lines that show how it would be read.
    const Proof planned = prove(memory);
    if (!planned.proven) {
        const int status = fail(exitRefused, "nothing written: " + planned.why + ". Read as:");
        for (const std::string& line : planned.lines)
            std::fprintf(stderr, "  %s\n", line.c_str());
        return status;
    }

    // Each file whole beside its target, as the shared writer writes any file; none replaces its
    // target before all are proved.
    StagedFiles staged;
    for (std::size_t k = 0; k < outputs.size(); ++k) {
        const std::optional<WriteFailure> failure =
            staged.add(targets[k].path, outputs[k].bytes, writeCaption,
                       targets[k].existed ? WriteMode::Replace : WriteMode::KeepExisting);
        if (failure) {
            return fail(exitError, quotedName(targets[k].named) + ": " +
                                       cli::writeFailureText(*failure) + " Nothing was changed.");
        }
    }

    // The proof proper: the files as the disk gives them back.
    std::vector<ImageBytes> readBack;
    for (std::size_t k = 0; k < targets.size(); ++k) {
        // A failed read prints two messages: readFile's about the staged file and then the one
        // below, under the name the user knows.
        std::optional<ImageBytes> bytes = readFile(staged.stagedPath(k), maxFormFileSize);
        if (!bytes) {
            return fail(exitError, quotedName(targets[k].named) +
                                       ": what was written cannot be read back. "
                                       "Nothing was changed.");
        }
        readBack.push_back(std::move(*bytes));
    }
    const std::vector<Bytes> written(readBack.begin(), readBack.end());
    const Proof proof = prove(written);
    // The same bytes passed in memory, so a failure now comes from the writing or reading, hence
    // exitError and not exitRefused.
    if (!proof.proven) {
        return fail(exitError, "the files written do not read back as intended (" + proof.why +
                                   "). Nothing was changed.");
    }

    // All targets or none.
    if (const std::optional<StagedFiles::CommitFailure> failure = staged.commit()) {
        // Can arise for a target that was absent when checked and is staged with KeepExisting; the
        // plain errno text would not explain that the file is new.
        const std::string reason = failure->error == EEXIST
                                       ? std::string("a file of that name appeared")
                                       : errnoText(failure->error);
        // The index fits targets because the files were staged in that same order.
        return fail(exitError, quotedName(targets[failure->index].named) +
                                   " cannot be put in place (" + reason +
                                   "). Nothing was changed.");
    }
    // Where they now lie, the files hold what was proved.
    for (std::size_t k = 0; k < targets.size(); ++k) {
        const std::optional<ImageBytes> bytes = readFile(targets[k].path, maxFormFileSize);
        // Compared with readBack, the bytes that the second proof saw. The message does not say
        // that nothing was changed, as the files are already in place by now.
        if (!bytes || !sameBytes(*bytes, readBack[k])) {
            return fail(exitError, quotedName(targets[k].named) +
                                       " does not read back, where it now lies, as "
                                       "it was written");
        }
    }

    // What vindle-check says of each file where it now lies (the bytes just read there).
    for (std::size_t k = 0; k < targets.size(); ++k) {
        // readBack can stand in for the file because the loop above has just found the two equal.
        // Without DAT lists from the user, the built-in ones name the dump.
        print(cli::fileLineOf(targets[k].named, readBack[k],
                              known_ ? *known_ : cli::builtInLists()));
    }
    if (!proof.pairLine.empty()) print(proof.pairLine);
    // Printed for --any-rom only; a command that merely counts signed images words its own remark.
    if (anyRom_) {
        for (const std::string& label : proof.signedOnly) {
            print(label +
                  ": taken with --any-rom: a Kickstart header signature and a right ROM "
                  "checksum, though it is no Kickstart of the catalogue");
        }
    }
    print(conclusion);
    // A signed-only file has allGood false and allSigned true, so it passes only with one of the
    // two choices. A file with a bad checksum has both false and raises the status to exitRefused,
    // though it has been written.
    const bool counted = proof.allGood || ((anyRom_ || countSigned_) && proof.allSigned);
    if (!counted) status_ = std::max(status_, exitRefused);
    // The status of the whole session, so an earlier failure still shows after a successful write.
    return status_;
}

}  // namespace vindle::rom
