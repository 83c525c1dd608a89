// SPDX-License-Identifier: MIT
#include "cli/form_report.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "base/platform/files.h"
#include "cli/json_line.h"
#include "cli/json_writer.h"
#include "cli/known_report.h"
#include "cli/terminal_text.h"
#include "cli/text_line.h"
#include "forms/encrypted.h"

namespace vindle::cli {

namespace {

// Turns the search for a Kickstart image in another form into text for people and JSON for
// programs. findForm comes first: it looks up a key when the bytes start with the encrypted
// header, runs the recognition and fills a FormFinding. formLineAddition and writeFormMember then
// read that finding without changing it, one adding to a text line and ending in a command to run,
// the other writing to a JsonWriter the caller has open. describeForm needs just the recognised
// form. Nothing is kept between calls, so the path and the key option are passed along each time.
constexpr std::string_view separator = "  =>  ";

// Pads with zeros to six upper-case digits, without "0x": 524288 becomes "080000". A larger value
// takes more digits.
std::string hex6(std::size_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "%06zX", value);
    return text;
}

// "encrypted byte-swapped " for the wrappers of the form.
std::string wrapperWords(const RecognisedForm& form) {
    // Each word brings its own trailing space, so the result can stand directly before "image" or
    // a half's name, and is empty when neither wrapper is present.
    std::string words;
    if (form.has(FormStep::Encrypted)) words += "encrypted ";
    if (form.has(FormStep::ByteSwapped)) words += "byte-swapped ";
    return words;
}

// Which bytes of the image a half holds.
std::string_view halfBytesText(SplitHalf half) {
    // Odd leaves the switch and gets the return below it, so there is a result on all paths
    // without a default label.
    switch (half) {
        case SplitHalf::Hi:
            return "bytes 0-1 of every longword";
        case SplitHalf::Lo:
            return "bytes 2-3 of every longword";
        case SplitHalf::Even:
            return "byte 0 of every word";
        case SplitHalf::Odd:
            break;
    }
    return "byte 1 of every word";
}

// The cut relies on textLine starting with quotedName(path) and then ": ", which are the 2 extra
// characters. For a name shown as "a.rom" it drops 5 + 2 = 7. If textLine's prefix changes, this
// has to change with it.
std::string imageText(std::string_view path, const PlainImage& image, bool withHashes) {
    // textLine gives "path: verdict  summary"; the path is not repeated here.
    std::string line = textLine(path, image.outcome).substr(quotedName(path).size() + 2);
    if (withHashes) line += lineHashes(image.bytes);
    return line;
}

// slot: the slot's number, or "N" for a command the user completes.
std::string normaliseCommand(std::string_view path, std::string_view romKeyOption,
                             std::optional<std::string> slot) {
    // The slot appears twice, as the --slot option and within the output name, and both come from
    // the same value so they agree. With no slot both are left out. The key option is repeated
    // just as the user gave it; when it is empty the command does not mention a key.
    std::string command = "vindle-check --normalise";
    if (slot) command += " --slot " + *slot;
    if (!romKeyOption.empty()) command += " --rom-key " + shellQuoted(romKeyOption);
    command += " -o " + shellQuoted(plainImageName(path, slot)) + " " + shellQuoted(path);
    return command;
}

// Begins the object of a plain image of a form, with its members; the caller adds its own and
// ends it.
void beginImageObject(JsonWriter& json, std::string_view path, const PlainImage& image,
                      bool withHashes, const FileHashes* hashes) {
    json.beginObject();
    writeOutcomeMembers(json, path, image.outcome);
    json.member("offset", static_cast<std::uint64_t>(image.offset));
    json.member("repeatCount", static_cast<std::uint64_t>(image.repeatCount));
    // Hashing goes over the whole image, so hashes the caller already has are used instead. A null
    // pointer means they are computed here; without withHashes the pointer is ignored.
    if (withHashes) writeHashMembers(json, hashes ? *hashes : hashesOf(image.bytes));
}

// These words become the "status" value in the JSON, so changing one changes what programs reading
// the output have to match.
std::string_view statusName(FormStatus status) {
    switch (status) {
        case FormStatus::Recognised:
            return "recognised";
        case FormStatus::NeedsKey:
            return "needs-key";
        case FormStatus::KeyDoesNotFit:
            return "key-does-not-fit";
        case FormStatus::HalfOnly:
            return "half-only";
        case FormStatus::NotRecognised:
            break;
    }
    return "not-recognised";
}

}  // namespace

std::optional<std::string> keyProblem(const KeyFile& key) {
    const WholeFile& read = key.read;
    // A read that worked can still be useless: an empty file is refused here, before the failure
    // codes are looked at, since those apply to failed reads.
    if (read.succeeded()) {
        if (read.bytes->empty()) return std::string("is empty");
        return std::nullopt;
    }
    switch (read.failure) {
        case FileReadFailure::WrongSize:
        case FileReadFailure::OutOfMemory:
            // With maxKeySize at 1 << 20, a file of 2000000 bytes gives "is too large (2000000
            // bytes; a key file has at most 1048576)".
            return "is too large (" + std::to_string(read.size) + " bytes; a key file has at most " +
                   std::to_string(maxKeySize) + ")";
        case FileReadFailure::CannotOpen:
            return "cannot be opened for reading (" + std::string(std::strerror(read.systemError)) +
                   ")";
        case FileReadFailure::Folder:
        case FileReadFailure::NotAFile:
            return std::string("is not a regular file");
        case FileReadFailure::CannotExamine:
        case FileReadFailure::ReadError:
            break;
    }
    return std::string("cannot be read");
}

std::optional<KeyFile> findKey(const std::string& imagePath, const std::string& romKeyOption) {
    std::string path = romKeyOption;
    if (path.empty()) path = platform::pathBeside(imagePath, "rom.key");
    WholeFile read = readWholeFile(path, {.maxSize = maxKeySize});
    // ENOENT is forgiven for the default rom.key alone, as most images have none. A missing file
    // that the user named, or a rom.key that exists but is refused, must go on to the caller, or
    // the user would be told that a key is needed and not why theirs failed.
    if (romKeyOption.empty() && read.failure == FileReadFailure::CannotOpen &&
        read.systemError == ENOENT) {
        return std::nullopt;
    }
    return KeyFile{path, std::move(read)};
}

std::string offsetText(std::size_t offset) {
    char text[24];
    // The buffer has room for "0x", the sixteen digits of a 64-bit offset and the closing null.
    std::snprintf(text, sizeof text, "0x%06zX", offset);
    return text;
}

std::string describeForm(const RecognisedForm& form) {
    std::vector<std::string> parts;
    // Unrecognised, locked and half images return their whole sentence from the switch. Only a
    // recognised form goes on to collect parts, which are joined with commas at the end; one with
    // none of the steps tested gives an empty string.
    switch (form.status) {
        case FormStatus::NotRecognised:
            return "no Kickstart form";
        case FormStatus::NeedsKey:
            return "an encrypted Kickstart image: it needs its key (rom.key beside it, or "
                   "--rom-key FILE)";
        case FormStatus::KeyDoesNotFit:
            return "an encrypted Kickstart image: the key given does not fit it";
        case FormStatus::HalfOnly: {
            // form.half is read without a test, so a form with status HalfOnly must have it set.
            std::string text = "the " + std::string(halfName(*form.half)) + " half of a " +
                               sizeText(form.wholeSize) + " image";
            if (!form.halfRelease.empty()) text += " of " + std::string(form.halfRelease);
            text +=
                form.has(FormStep::EvenOddHalf) ? " for two 8-bit chips" : " for a 32-bit machine";
            if (form.has(FormStep::Repeated)) {
                text += ", written " + std::to_string(form.repeatCount) + " times to fill its chip";
            }
            return text + ": its partner is needed";
        }
        case FormStatus::Recognised:
            break;
    }
    if (form.has(FormStep::Encrypted)) parts.emplace_back("encrypted");
    if (form.has(FormStep::ByteSwapped)) parts.emplace_back("byte-swapped");
    if (form.has(FormStep::Cd32Order)) parts.emplace_back("a 1 MB image in the CD32 chip's order");
    if (form.has(FormStep::Repeated)) {
        parts.push_back("one image written " + std::to_string(form.repeatCount) + " times");
    }
    if (form.has(FormStep::Combined)) {
        const std::size_t count = form.slotOffsets.size();
        // The slot size is the distance between the first two offsets: 0 and 0x80000 give "slots
        // of 512 kB". This takes the slots to be equally spaced and in ascending order, since the
        // subtraction is unsigned. The test on count keeps slotOffsets[1] from being read when
        // there is no second slot.
        const std::size_t slot = count > 1 ? form.slotOffsets[1] - form.slotOffsets[0] : 0;
        parts.push_back(std::to_string(count) + " images in slots of " + sizeText(slot));
    }
    if (form.has(FormStep::HalvesExchanged)) parts.emplace_back("a 1 MB image, halves exchanged");
    if (form.has(FormStep::KickstartDisk)) parts.emplace_back("a Kickstart disk");
    std::string text;
    for (const std::string& part : parts) {
        if (!text.empty()) text += ", ";
        text += part;
    }
    return text;
}

FormFinding findForm(const std::string& path, Bytes bytes, const std::string& romKeyOption) {
    FormFinding finding;
    // Sizes no form can have are turned away first, so neither the header test nor a key lookup is
    // done for them.
    if (!canHoldForm(bytes.size())) return finding;
    FormContext context;
    // Declared outside the block below so that the bytes behind context.key are still in memory
    // while recogniseForm works.
    std::optional<KeyFile> key;
    if (hasEncryptedHeader(bytes)) {
        key = findKey(path, romKeyOption);
        if (key && !keyProblem(*key)) {
            context.key = key->bytes();
            finding.keyPath = key->path;
        } else if (key) {
            // An unusable key is recorded apart from keyPath and is not put in the context.
            // formLineAddition uses the pair to say which file was found and why it cannot serve.
            finding.unusableKey.emplace(key->path, *keyProblem(*key));
        }
    }
    finding.form = recogniseForm(bytes, context);
    // keyPath names a key that was tried. When the outcome is still that a key is needed, it is
    // cleared, so the JSON does not show a "key" beside the status "needs-key".
    if (finding.form.status == FormStatus::NeedsKey) finding.keyPath.reset();
    return finding;
}

std::string shellQuoted(std::string_view text) {
    // Control characters must not reach the terminal raw, not even inside quotes.
    if (std::string quoted = quotedName(text); quoted != text) return quoted;
    // An empty text must not count as plain, or the argument would vanish from the command; it
    // comes out as ''. Any character outside the list, such as a space, $ or *, leads to quoting.
    const bool safe = !text.empty() && text.find_first_not_of(
                                           "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                           "0123456789_./+-:,@%=") == std::string_view::npos;
    if (safe) return std::string(text);
    std::string quoted = "'";
    for (char c : text) {
        // Nothing can be escaped inside single quotes, so a quote closes the string, adds an
        // escaped quote and opens it again: it's becomes 'it'\''s'.
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    return quoted + "'";
}

std::string plainImageName(std::string_view path, const std::optional<std::string>& slot) {
    const std::string original(path);
    // The name without its last extension; a name that only starts with a dot has none.
    std::string name = platform::nameOf(original);
    const std::size_t dot = name.rfind('.');
    // "a.b.rom" loses its last extension and ends as "a.b-plain.rom", while ".rom" keeps its name
    // and gives ".rom-plain.rom". The name ".." needs its own test because its last dot is at
    // position 1, not 0.
    if (dot != std::string::npos && dot != 0 && name != "..") name.erase(dot);
    name += "-plain";
    if (slot) name += "-slot" + *slot;
    name += ".rom";
    return platform::pathBeside(original, name);
}

std::string formLineAddition(std::string_view path, const FormFinding& finding,
                             std::string_view romKeyOption, bool withHashes) {
    const RecognisedForm& form = finding.form;
    const std::string keyName = finding.keyPath ? *finding.keyPath : std::string("rom.key");
    std::string text(separator);
    switch (form.status) {
        case FormStatus::NotRecognised:
            // Returns an empty string rather than text, which already holds the separator, so that
            // an unrecognised file's line stays unchanged.
            return {};
        case FormStatus::NeedsKey:
            if (finding.unusableKey) {
                return text + "encrypted Kickstart image: its key " +
                       shellQuoted(finding.unusableKey->first) + " " +
                       finding.unusableKey->second + "; give the right one with --rom-key FILE";
            }
            return text + "encrypted Kickstart image: it needs its key, rom.key beside it or " +
                   "--rom-key FILE";
        case FormStatus::KeyDoesNotFit:
            return text + "encrypted Kickstart image: the key " + keyName +
                   " does not fit it; give the right one with --rom-key FILE";
        case FormStatus::HalfOnly: {
            const SplitHalf half = *form.half;
            text += wrapperWords(form) + std::string(halfName(half)) + " half (" +
                    std::string(halfBytesText(half)) + ") of a " + sizeText(form.wholeSize) +
                    " image";
            if (!form.halfRelease.empty()) {
                text += " of Kickstart " + latin1ToUtf8(form.halfRelease);
            }
            if (form.has(FormStep::Repeated)) {
                text += ", written " + std::to_string(form.repeatCount) + " times to fill its chip";
            }
            text += ": its ";
            text += halfName(partnerHalf(half));
            text += " half is needed: vindle-check --merge ";
            // --merge is shown with hi before lo and even before odd. first says whether this file
            // takes the front place, and the placeholder carries its space on the side facing the
            // path: a lo half k.rom gives "HI k.rom", a hi half "k.rom LO".
            const bool first = half == SplitHalf::Hi || half == SplitHalf::Even;
            const std::string other = half == SplitHalf::Hi || half == SplitHalf::Lo
                                          ? (first ? " LO" : "HI ")
                                          : (first ? " ODD" : "EVEN ");
            text += first ? shellQuoted(path) + other : other + shellQuoted(path);
            return text;
        }
        case FormStatus::Recognised:
            break;
    }
    const std::string words = wrapperWords(form);
    if (form.has(FormStep::Combined)) {
        text += words + "switcher file of " + std::to_string(form.images.size()) + " images: ";
        for (std::size_t k = 0; k < form.images.size(); ++k) {
            if (k > 0) text += "; ";
            // Slots are numbered from 1 for the user, while form.images is indexed from 0. The
            // offset is that of the image in the file, in hexadecimal.
            text += "slot " + std::to_string(k + 1) + " at " + hex6(form.images[k].offset) + ": " +
                    imageText(path, form.images[k], withHashes);
        }
        // One command serves all slots: the literal N appears in both --slot and the output name,
        // for the user to replace.
        return text + "; plain image of slot N: " + normaliseCommand(path, romKeyOption, "N");
    }
    // The chip order is tested before the repetition because a file can have both; the other way
    // round, a repeated CD32 image would be described by its repetition alone.
    if (form.has(FormStep::Cd32Order)) {
        text += words + "1 MB image in the CD32 chip's order (hi words, then lo words, " +
                "byte-swapped)";
        if (form.has(FormStep::Repeated)) {
            text += ", written " + std::to_string(form.repeatCount) + " times";
        }
        text += ": ";
    } else if (form.has(FormStep::Repeated)) {
        text += words + "image written " + std::to_string(form.repeatCount) + " times: ";
    } else if (form.has(FormStep::HalvesExchanged)) {
        text += words + "1 MB image with its halves exchanged: ";
    } else if (form.has(FormStep::KickstartDisk)) {
        text += "Kickstart disk, image at " + hex6(form.images.front().offset) + ": ";
    } else {
        text += words + "image: ";
    }
    // front() needs at least one image, so a recognised form must come with a non-empty list.
    text += imageText(path, form.images.front(), withHashes);
    return text + "; plain image: " + normaliseCommand(path, romKeyOption, std::nullopt);
}

// Meant for text lines: with md5 left empty, passing the result to writeHashMembers would write an
// empty "md5" member.
FileHashes lineHashesOf(Bytes bytes) {
    FileHashes hashes;
    hashes.crc32 = crc32Hex(bytes);
    hashes.sha1 = sha1Hex(bytes);
    return hashes;
}

std::string lineHashes(const FileHashes& hashes) {
    return "  crc32 " + hashes.crc32 + "  sha1 " + hashes.sha1;
}

std::string lineHashes(Bytes bytes) {
    return lineHashes(lineHashesOf(bytes));
}

void writeHashMembers(JsonWriter& json, const FileHashes& hashes) {
    json.member("crc32", hashes.crc32);
    json.member("md5", hashes.md5);
    json.member("sha1", hashes.sha1);
}

void writeFormMember(JsonWriter& json, std::string_view path, const FormFinding& finding,
                     bool withHashes, const DumpIdentification* known,
                     std::span<const FileHashes> imageHashes) {
    const RecognisedForm& form = finding.form;
    // Leaves before the key is written, so the caller's object gets no "form" member at all
    // instead of an empty one.
    if (form.status == FormStatus::NotRecognised) return;
    json.key("form");
    json.beginObject();
    json.key("kind");
    json.beginArray();
    for (FormStep step : form.steps)
        json.value(formName(step));
    json.endArray();
    json.member("status", statusName(form.status));
    if (finding.keyPath) json.member("key", *finding.keyPath);
    if (form.half) {
        json.member("half", halfName(*form.half));
        json.member("wholeSize", static_cast<std::uint64_t>(form.wholeSize));
        if (!form.halfRelease.empty()) json.member("release", latin1ToUtf8(form.halfRelease));
    }
    if (form.has(FormStep::Repeated)) {
        json.member("repeatCount", static_cast<std::uint64_t>(form.repeatCount));
    }
    if (form.has(FormStep::Combined)) {
        json.key("slotOffsets");
        json.beginArray();
        for (std::size_t offset : form.slotOffsets)
            json.value(static_cast<std::uint64_t>(offset));
        json.endArray();
    }
    // Written for every status that gets this far, so a reader finds an array even when there are
    // no images to list, as can be the case with a missing key.
    json.key("images");
    json.beginArray();
    for (std::size_t k = 0; k < form.images.size(); ++k) {
        // imageHashes may be shorter than the image list, or empty: an image beyond its end gets a
        // null pointer and is hashed on the spot if hashes are wanted. Its order must match
        // form.images, as must the order in known, since both are looked up by k.
        beginImageObject(json, path, form.images[k], withHashes,
                         k < imageHashes.size() ? &imageHashes[k] : nullptr);
        if (known) writeImageKnownMember(json, *known, k);
        // beginImageObject leaves the object open so that the "known" member can still join it;
        // this closes it.
        json.endObject();
    }
    json.endArray();
    json.endObject();
}

}  // namespace vindle::cli
