// SPDX-License-Identifier: MIT
// vindle-rom plain: the plain image of a file of any form, as emulators load it.
#include <CLI/CLI.hpp>
#include <memory>

#include "archive/archive_reader.h"
#include "cli/form_report.h"
#include "cli/plain_image.h"
#include "cli/rom/commands.h"
#include "cli/text_line.h"
#include "forms/encrypted.h"

namespace vindle::rom {

namespace {

// Turns one input, a file or an entry of an archive, into the plain image it contains and has the
// session write and prove it. The bytes are analysed as they stand first; only if that is refused
// are a key looked for and the form recognised. choosePlainImage then weighs both findings and the
// slot asked for, and gives either an image or the advice to print. Inputs, the key file among
// them, are noted on the way, so that the output cannot replace them.
struct PlainOptions {
    std::string input;
    std::string output;
    std::size_t slot = 0;  // 1-based; 0: not given
    std::string romKey;
    bool force = false;
    bool anyRom = false;
};

// The key of an encrypted file: the one named, else rom.key in the image's own folder when there
// is one. Its bytes are only handed to the decoder, never shown.
std::optional<ImageBytes> readKey(const PlainOptions& options, const std::string& keyBeside,
                                  Session& session, std::string& keyPath, bool& failed) {
    // Three endings: no key found gives nullopt with failed left false, and the caller goes on
    // without one; a key that is unreadable or empty gives nullopt with failed set, its message
    // already printed; otherwise the bytes are returned.
    std::optional<cli::KeyFile> key = cli::findKey(keyBeside, options.romKey);
    if (!key) return std::nullopt;
    keyPath = key->path;
    // Noted as an input even when it was found by default, so that -o cannot overwrite the key.
    session.noteInput(keyPath);
    if (!key->readable()) {
        session.reportReadFailure(keyPath, key->read, cli::maxKeySize);
        failed = true;
        return std::nullopt;
    }
    if (key->read.bytes->empty()) {
        session.fail(exitError, quotedName(keyPath) + ": the key file is empty");
        failed = true;
        return std::nullopt;
    }
    return std::move(key->read.bytes);
}

// The entry that ARCHIVE/ENTRY names, of any size up to the largest form's.
std::optional<ImageBytes> readMember(const ArchiveMemberPath& member, const std::string& input,
                                     Session& session) {
    // The size filter lets everything through and the limit is the largest form's, because an
    // entry may be an encoded form whose size is not that of a plain image.
    ArchiveLimits limits;
    limits.maxEntryBytes = maxFormFileSize;
    limits.wantsSize = [](std::uint64_t) { return true; };
    std::optional<ArchiveEntry> found;
    const ArchiveResult result = readArchiveMember(member, limits, found);
    if (found && found->kind == EntryKind::Candidate) return std::move(found->bytes);
    // This reason stands only when the archive was read to its end without a match. If an entry
    // was found, its kind explains the failure; if none was, the way the reading ended does.
    std::string why = "the archive holds no entry of that name";
    if (found && found->kind == EntryKind::OtherSize) {
        why = "the entry is larger than any form of a Kickstart image";
    } else if (found) {
        why = "the entry cannot be read (" +
              std::string(found->kind == EntryKind::Encrypted ? "it is encrypted" : found->detail) +
              ")";
    } else if (result.end == ArchiveEnd::NotAnArchive) {
        why = member.archive + " is no archive that can be read";
    } else if (result.end != ArchiveEnd::Complete) {
        why = "the archive cannot be read to that entry (" + result.detail + ")";
    }
    session.fail(exitError, input + ": " + why);
    return std::nullopt;
}

int runPlain(const PlainOptions& options, Session& session) {
    session.takeAnyRom(options.anyRom);
    // ARCHIVE/ENTRY: an entry of an archive, read into memory; the archive is the input.
    const std::optional<ArchiveMemberPath> member = splitArchiveMemberPath(options.input);
    // For ARCHIVE/ENTRY the archive's path stands in for the image's, so the default rom.key is
    // sought beside the archive, and the archive is what gets protected as the input.
    const std::string& keyBeside = member ? member->archive : options.input;
    session.noteInput(keyBeside);
    // A key named by --rom-key is protected even if the file turns out not to be encrypted and the
    // key is never read.
    if (!options.romKey.empty()) session.noteInput(options.romKey);
    const std::optional<ImageBytes> file =
        member ? readMember(*member, options.input, session)
               : session.readFile(options.input, maxFormFileSize);
    if (!file) return session.status();

    const AnalysisOutcome asGiven = analyseImageBytes(*file);
    cli::FormFinding finding;
    if (!asGiven.succeeded()) {
        bool keyFailed = false;
        // The emplace makes an empty path for readKey to fill. It has to be cleared again when no
        // key comes back, or the finding would claim a key file that was not used.
        const std::optional<ImageBytes> key =
            hasEncryptedHeader(*file)
                ? readKey(options, keyBeside, session, finding.keyPath.emplace(), keyFailed)
                : std::nullopt;
        if (keyFailed) return session.status();
        if (!key) finding.keyPath.reset();
        FormContext context;
        if (key) context.key = Bytes(*key);
        finding.form = recogniseForm(*file, context);
    }
    // The option accepts 1 to 8, so 0 can only mean that --slot was not given, and it is passed on
    // as no choice at all.
    const std::optional<std::size_t> slot =
        options.slot == 0 ? std::nullopt : std::optional<std::size_t>(options.slot);
    const cli::PlainChoice choice =
        cli::choosePlainImage(quotedName(options.input), *file, asGiven.succeeded(), finding,
                              slot, "vindle-rom merge HI LO -o OUT");
    switch (choice.result) {
        case cli::PlainChoice::Result::Image:
            break;
        case cli::PlainChoice::Result::WrongSlot:
            return session.fail(exitError, choice.advice);
        case cli::PlainChoice::Result::Refused:
            // Two messages for a file of no known form: first the analysis line with its refusal,
            // then the advice. For a recognised form the advice alone is enough.
            if (finding.form.status == FormStatus::NotRecognised) {
                session.fail(exitRefused, cli::textLine(options.input, asGiven));
            }
            return session.fail(exitRefused, choice.advice);
    }
    // The writer takes over a buffer of its own, so the chosen bytes are copied out here.
    ImageBytes plain(choice.image.begin(), choice.image.end());
    const std::string& what = choice.what;

    const std::string conclusion = quotedName(options.output) +
                                   ": written and read back: the plain image of " +
                                   quotedName(options.input) + " (" + what + ")";
    return session.writePlainImage(options.output, std::move(plain), options.force, conclusion);
}

}  // namespace

Command addPlainCommand(CLI::App& program) {
    auto options = std::make_shared<PlainOptions>();
    CLI::App* app = program.add_subcommand(
        "plain",
        "Write the plain image of a file of any form Vindle recognises (Kickstart disk, "
        "encrypted, byte-swapped, repeated, combined, halves exchanged, CD32 chip order), as "
        "emulators load it");
    app->add_option("IN", options->input,
                    "The file to decode, or ARCHIVE/ENTRY for an entry of an archive")
        ->required();
    app->add_option("-o,--output", options->output, "The plain image to write")
        ->required()
        ->type_name("OUT");
    app->add_option("--slot", options->slot,
                    "For a file of several images (a switcher EPROM): the one to write, 1 for the "
                    "first")
        ->type_name("N")
        ->check(CLI::Range(std::size_t{1}, std::size_t{8}));
    app->add_option("--rom-key", options->romKey,
                    "The key of an encrypted image (default: rom.key in the image's folder)")
        ->type_name("FILE");
    addAnyRomFlag(*app, options->anyRom);
    app->add_flag("--force", options->force, "Let -o replace a file that exists");
    return {app, [options](Session& session) { return runPlain(*options, session); }};
}

}  // namespace vindle::rom
