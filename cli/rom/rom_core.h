// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/byte_order.h"
#include "base/file_identity.h"
#include "base/image_file.h"
#include "base/messages.h"
#include "base/whole_file.h"
#include "cli/form_report.h"
#include "cli/terminal_text.h"
#include "forms/pair.h"
#include "forms/recognise.h"
#include "sequence/analysis.h"

namespace vindle::cli {
struct KnownLists;
}

namespace vindle::rom {

// The exit statuses of vindle-check, for the files vindle-rom writes: 0 when every file was
// written, read back as exactly what was asked for, and every image in it is accepted with the
// checksum verdict OK or NONE; 1 when an image is refused or BAD, or nothing was written because
// the inputs cannot make what was asked for; 2 for a usage error, an input that cannot be read or
// output that cannot be written.
inline constexpr int exitGood = 0;
inline constexpr int exitRefused = 1;
inline constexpr int exitError = 2;

inline constexpr std::string_view programName = "vindle-rom";

using cli::describeForm;
using cli::offsetText;
using cli::quotedName;

// What vindle-check adds to a refused line for the form: "  =>  ..." (empty without a form).
std::string formAddition(std::string_view label, const RecognisedForm& form);

// An image as an input of a command: a plain Kickstart the analysis accepts, or one that shows the
// header signature and a right ROM checksum (a patched image whose checksum was set again).
struct InputImage {
    std::string path;
    ImageBytes bytes;
    AnalysisOutcome outcome;

    bool accepted() const { return outcome.succeeded(); }
    bool good() const;  // accepted with the verdict OK or NONE
};

// The proof of files written: what reading them back gives.
struct Proof {
    bool proven = false;             // exactly the form and the images intended
    std::string why;                 // when not proven: what was found instead
    std::vector<std::string> lines;  // what the files read as, line by line, to show a refusal
    std::string pairLine;            // a pair: the line vindle-check --merge prints for it
    bool allGood = false;            // every image in them accepted with OK or NONE
    // Every image in them accepted with OK or NONE, or refused by the analysis but with a
    // Kickstart header signature and a right ROM checksum (a ROM that is not in the catalogue, or
    // a patched one whose checksum was set again); with the labels of those taken on that test.
    bool allSigned = false;
    std::vector<std::string> signedOnly;
};

// A plain image file: its bytes are the intended image, and it reads as a plain image (accepted
// by the analysis, or refused but signed with a right ROM checksum and of no other form).
Proof provePlain(std::string_view label, Bytes file, Bytes intended);

// One image in an EPROM file: it fills the slot at offset, repeated as often as it fits.
struct SlotIntent {
    std::string source;
    Bytes image;
    std::size_t offset = 0;
    std::size_t slotSize = 0;
};

// A file of slots, byte-swapped or not: the recognition reads it back with exactly these images,
// each filling its slot (a switcher of one image twice reads as that image repeated, which is the
// same bytes).
Proof proveSlots(std::string_view label, Bytes file, bool byteSwapped,
                 std::span<const SlotIntent> slots);

// A pair: each file is recognised as its half of an image of the intended size, written copies
// times (1: once, as it is), and the two merged give the intended image.
Proof provePair(PairKind kind, std::string_view firstLabel, Bytes first,
                std::string_view secondLabel, Bytes second, Bytes intended,
                std::size_t copies = 1);

// A 1 MB image in the CD32 chip's order, byte-swapped or not, repeated copies times: the
// recognition reads it back as exactly that image.
Proof proveCd32(std::string_view label, Bytes file, bool byteSwapped, Bytes intended,
                std::size_t copies);

// One file to write: the path the user named and its bytes.
struct OutputFile {
    std::string path;
    ImageBytes bytes;
};

using Prover = std::function<Proof(std::span<const Bytes> files)>;

// The one run of a command: what it prints and the status it ends with.
class Session {
public:
    // Results to standard output.
    void print(std::string_view line);
    // A message to standard error, "vindle-rom: " in front; returns status.
    int fail(int status, std::string_view text);

    // Reads a whole regular file of at most maxSize bytes; on failure tells why (status 2).
    std::optional<ImageBytes> readFile(const std::string& path, std::uint64_t maxSize);
    // Tells why a file could not be read whole (status 2).
    void reportReadFailure(const std::string& path, const WholeFile& read, std::uint64_t maxSize);
    // Reads an input that must be a plain image; a file of another form is refused with the command
    // that writes its plain image.
    std::optional<InputImage> readPlainImage(const std::string& path);

    // Every file a command reads, so that no output replaces one.
    void noteInput(const std::string& path);

    // Writes the files, all or none, and proves them:
    // 1. the targets are checked: none is an input (also through a link or a second name), none
    //    exists unless force, none is anything but a regular file;
    // 2. the bytes are proved in memory, so that nothing is written that could not be proved;
    // 3. each file goes whole to a new file beside its target (the shared writer: written, synced);
    // 4. those files are read back and proved; only then do they replace their targets, all of
    //    them or, when one cannot, none (the others are put back);
    // 5. each file is checked once more where it now lies, and what vindle-check prints for it is
    //    printed (for a pair also the line of the two merged), then the conclusion.
    // Returns the exit status.
    int writeProven(std::vector<OutputFile> outputs, bool force, const Prover& prove,
                    std::string_view conclusion);
    // writeProven of one plain image file, proved to be exactly image (provePlain).
    int writePlainImage(const std::string& path, ImageBytes image, bool force,
                        std::string_view conclusion);

    int status() const { return status_; }

    // The lists the lines of the files written are looked up in, when --dat gave DAT files.
    void useKnownLists(std::shared_ptr<const cli::KnownLists> lists) { known_ = std::move(lists); }
    // --any-rom: an image the analysis refuses but that shows a Kickstart header signature and a
    // right ROM checksum counts as good, and the line of each file written says so.
    void takeAnyRom(bool any) { anyRom_ = any; }
    bool anyRom() const { return anyRom_; }
    // fix-checksum: a result whose ROM checksum is right counts as written, without the line.
    void countSignedImages() { countSigned_ = true; }

private:
    RunInputs inputs_;
    int status_ = exitGood;
    std::shared_ptr<const cli::KnownLists> known_;
    bool anyRom_ = false;
    bool countSigned_ = false;
};

}  // namespace vindle::rom
