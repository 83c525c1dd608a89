// SPDX-License-Identifier: MIT
#include "cli/check_run.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <optional>
#include <string>

#include "archive/archive_reader.h"
#include "base/file_identity.h"
#include "base/input_stream.h"
#include "base/platform/files.h"
#include "base/platform/thread_values.h"
#include "cli/file_line.h"
#include "cli/file_pool.h"
#include "cli/form_report.h"
#include "cli/json_line.h"
#include "cli/json_writer.h"
#include "cli/known_report.h"
#include "cli/output.h"
#include "cli/path_list.h"
#include "cli/plain_image.h"
#include "cli/structure_json.h"
#include "cli/structure_text.h"
#include "cli/system_text.h"
#include "cli/terminal_text.h"
#include "cli/text_line.h"
#include "forms/byte_swap.h"
#include "forms/encrypted.h"
#include "forms/even_odd.h"
#include "forms/recognise.h"
#include "forms/split.h"
#include "modules/module_details.h"
#include "report/report.h"
#include "sequence/analysis.h"

namespace vindle::cli {

namespace {

// The module that --extract names: a number is its 1-based position in the report, anything
// else its name, which must name exactly one module.
struct ModuleChoice {
    const ResidentModule* module = nullptr;
    std::string problem;
};

ModuleChoice chooseModule(const ModuleTable& modules, const std::string& wanted) {
    const std::string range =
        modules.empty() ? std::string("the image has no resident modules")
                        : "give 1 to " + std::to_string(modules.size()) + " or a module name";
    const bool isNumber =
        !wanted.empty() && wanted.size() <= 9 &&
        std::all_of(wanted.begin(), wanted.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (isNumber) {
        const std::size_t index = std::stoul(wanted);
        if (index >= 1 && index <= modules.size()) return {&modules[index - 1], {}};
        return {nullptr, "there is no resident module " + wanted + " (" + range + ")"};
    }
    ModuleChoice choice;
    std::string numbers;
    std::size_t matches = 0;
    for (std::size_t k = 0; k < modules.size(); ++k) {
        if (modules[k].name != wanted) continue;
        choice.module = &modules[k];
        numbers += (matches++ == 0 ? "" : ", ") + std::to_string(k + 1);
    }
    if (matches == 0) {
        return {nullptr, "there is no resident module named \"" + wanted + "\" (" + range + ")"};
    }
    if (matches > 1) {
        return {nullptr, "the name \"" + wanted + "\" is used by the modules " + numbers +
                             "; give the number of one"};
    }
    return choice;
}

// Nothing, not even a link, is at path: what -o may write without --force.
bool nothingIsAt(const std::string& path) {
    platform::FileStatus status;
    if (platform::pathStatus(path, platform::Links::NotFollowed, status)) return false;
    return errno == ENOENT || errno == ENOTDIR;
}

}  // namespace

namespace {

}  // namespace

namespace {

// What is being checked: a file, standard input, or an entry of an archive.
struct Subject {
    std::string label;     // as its line and its JSON object name it
    std::string filePath;  // a file to read again for hashes and forms; empty: the bytes are all
    std::string keyBeside;                         // rom.key is looked for in its folder
    const ArchiveMemberPath* member = nullptr;     // an entry: its archive and its name in it
};

FileReport reportOn(const Subject& subject, AnalysisOutcome outcome,
                    std::optional<ImageBytes> read, std::optional<RomStructure> structure,
                    const Options& options);

// The check of bytes already in memory (standard input, an archive's entry).
FileReport checkBytes(const Subject& subject, ImageBytes bytes, const Options& options) {
    std::optional<RomStructure> structure;
    if (options.structure && !options.quiet) structure = describeStructure(bytes);
    ImageAnalysis analysis = analyseImageKeeping(std::move(bytes));
    return reportOn(subject, std::move(analysis.outcome), std::move(analysis.refusedBytes),
                    std::move(structure), options);
}

// A message in its place, and in --json a line {"path": ..., "error": {"kind": ..., "text": ...}};
// the run ends with status 2.
void addError(FileReport& report, std::string_view path, const InputError& error,
              const Options& options) {
    report.status = std::max(report.status, exitRunError);
    report.messages.push_back({report.result.size(), quotedName(path) + ": " + error.text, true});
    if (options.mode != OutputMode::Json || options.quiet) return;
    JsonWriter json(report.result);
    json.beginObject();
    json.member("path", path);
    json.key("error");
    json.beginObject();
    json.member("kind", error.kind);
    json.member("text", error.text);
    json.endObject();
    json.endObject();
    report.result += "\n";
}

FileReport errorReport(std::string_view path, const InputError& error, const Options& options) {
    FileReport report;
    addError(report, path, error, options);
    return report;
}

ArchiveLimits archiveLimits() {
    ArchiveLimits limits;
    limits.maxEntryBytes = maxFormFileSize;
    limits.wantsSize = [](std::uint64_t size) { return isImageSize(size) || canHoldForm(size); };
    return limits;
}

// What libarchive says, on one line of a message.
std::string oneLine(std::string text) {
    std::replace(text.begin(), text.end(), '\n', ' ');
    return text;
}

// Why an entry that is not checked is passed over.
std::string passedOverReason(const ArchiveEntry& entry) {
    switch (entry.kind) {
        case EntryKind::Candidate:
            break;
        case EntryKind::OtherSize:
            return "no image or form has its size";
        case EntryKind::Encrypted:
            return "the entry is encrypted";
        case EntryKind::Unreadable:
            return "the entry cannot be unpacked: " + oneLine(entry.detail);
        case EntryKind::TooDeep:
            return "an archive inside an archive inside an archive is not opened";
        case EntryKind::Lzx:
            return "an LZX archive, which cannot be read here";
    }
    return {};
}

// The entries of one archive, checked one after the other as they are unpacked: their lines in
// archive order, and a message for each entry that cannot be read.
class ArchiveCheck {
public:
    ArchiveCheck(std::string archive, const Options& options)
        : archive_(std::move(archive)), options_(options) {}

    void entry(ArchiveEntry& entry) {
        const ArchiveMemberPath member{archive_, entry.name};
        const std::string label = archive_ + "/" + entry.name;
        switch (entry.kind) {
            case EntryKind::Candidate: {
                const Subject subject{label, {}, archive_, &member};
                append(checkBytes(subject, std::move(entry.bytes), options_));
                return;
            }
            case EntryKind::OtherSize:
                ++report_.passedOver;
                return;
            default:
                return passOver(label, passedOverReason(entry));
        }
    }

    // The report, or nothing when the file turned out to be no archive.
    std::optional<FileReport> finish(const ArchiveResult& result) {
        switch (result.end) {
            case ArchiveEnd::NotAnArchive:
                return std::nullopt;
            case ArchiveEnd::Complete:
                break;
            case ArchiveEnd::Lzx:
                passOver(archive_, "an LZX archive, which cannot be read here");
                break;
            case ArchiveEnd::Encrypted:
                passOver(archive_, "the archive's list of entries is encrypted");
                break;
            case ArchiveEnd::Damaged:
                addError(report_, archive_,
                         {"damaged-archive",
                          "the archive is damaged or cut short: " + oneLine(result.detail)},
                         options_);
                break;
            case ArchiveEnd::TooManyEntries:
                addError(report_, archive_,
                         {"too-many-entries", "the archive has more than " +
                                                  std::to_string(archiveLimits().maxEntries) +
                                                  " entries; the rest is not read"},
                         options_);
                break;
            case ArchiveEnd::ZipBomb:
                addError(report_, archive_,
                         {"zip-bomb", "the archive unpacks to more than " +
                                          std::to_string(archiveLimits().maxRatio) +
                                          " times its size (a zip bomb); the rest is not read"},
                         options_);
                break;
            case ArchiveEnd::CannotOpen:
                addError(report_, archive_, {"cannot-open", oneLine(result.detail)}, options_);
                break;
        }
        return std::move(report_);
    }

private:
    void append(FileReport&& entry) {
        report_.status = std::max(report_.status, entry.status);
        if (!entry.note.empty()) {
            report_.messages.push_back({report_.result.size(), std::move(entry.note), false});
        }
        report_.result += entry.result;
    }

    void passOver(const std::string& label, const std::string& reason) {
        ++report_.unreadable;
        report_.messages.push_back(
            {report_.result.size(), quotedName(label) + ": passed over: " + reason, true});
    }

    std::string archive_;
    const Options& options_;
    FileReport report_;
};

std::optional<FileReport> checkArchive(const std::string& path, const Options& options) {
    ArchiveCheck check(path, options);
    const ArchiveResult result =
        readArchive(path, archiveLimits(), [&](ArchiveEntry& entry) { check.entry(entry); });
    return check.finish(result);
}

// Standard input, read to its end: an image, a form or an archive, like a file.
FileReport checkStandardInput(const Options& options) {
    const std::string name(standardInputName);
    StreamBytes input = readWholeStream(platform::standardInput(), maxFormFileSize);
    if (input.result == StreamBytes::Result::Failed) {
        return errorReport(name, {"cannot-read", std::strerror(input.error)}, options);
    }
    if (input.result == StreamBytes::Result::TooLong) {
        return errorReport(name,
                           {"too-long", "standard input gives more than " +
                                            std::to_string(maxFormFileSize) +
                                            " bytes, more than any image or form has"},
                           options);
    }
    ArchiveCheck check(name, options);
    const ArchiveResult result = readArchive(input.bytes, name, archiveLimits(),
                                             [&](ArchiveEntry& entry) { check.entry(entry); });
    if (std::optional<FileReport> report = check.finish(result)) return std::move(*report);
    return checkBytes({name, {}, name, nullptr}, std::move(input.bytes), options);
}

// Why a file that the analysis could not read cannot be opened, if that is why.
std::optional<InputError> openError(const std::string& path) {
    const platform::NativeFile opened = platform::openToRead(path);
    if (opened != platform::noFile) {
        platform::closeFile(opened);
        return std::nullopt;
    }
    // A socket cannot be opened at all; like a pipe it is no file of any size.
    if (errno == ENXIO) return std::nullopt;
    return InputError{"cannot-open", std::string("cannot be opened: ") + std::strerror(errno)};
}

}  // namespace

namespace {

FileReport checkFileAt(const FileAt& file, OpenedFile opened, const std::string& path,
                       const Options& options);

}  // namespace

FileReport checkItem(const PathItem& item, const Options& options) {
    if (item.error) return errorReport(item.path, *item.error, options);
    OpenedFile opened;
    const SizeVerdict verdict = takenBySize(item, opened);
    if (verdict != SizeVerdict::Taken) {
        FileReport report;
        report.leftOut = true;
        if (verdict == SizeVerdict::PassedOver) report.passedOver = 1;
        return report;
    }
    return checkFileAt(item.file(), std::move(opened), item.path, options);
}

FileReport checkFile(const std::string& path, const Options& options) {
    return checkFileAt(FileAt{.path = path.c_str()}, {}, path, options);
}

namespace {

// opened: the file, where its size was asked of it open (see takenBySize); else it is opened here.
FileReport checkFileAt(const FileAt& file, OpenedFile opened, const std::string& path,
                       const Options& options) {
    if (path == standardInputName) return checkStandardInput(options);
    // An archive is known by its name first, so one of an image's size is opened as what it is.
    const bool archiveNamed = hasArchiveName(path) || hasLzxName(path);
    if (archiveNamed) {
        if (std::optional<FileReport> report = checkArchive(path, options)) {
            return std::move(*report);
        }
    }
    // The structure is worked out only when the output shows it: read once, described, then
    // handed to the analysis, which takes the bytes over.
    const bool showsStructure = options.structure && !options.quiet;
    std::optional<RomStructure> structure;
    AnalysisOutcome outcome = AnalysisOutcome::failure({});
    // The bytes of a file that was read whole and then refused, for its forms and hashes.
    std::optional<ImageBytes> read;
    Outcome<ImageBytes> image =
        opened.isOpen() ? readImageFile(std::move(opened)) : readImageFile(file);
    if (image.succeeded()) {
        if (showsStructure) structure = describeStructure(image.value());
        ImageAnalysis analysis = analyseImageKeeping(std::move(image).value());
        outcome = std::move(analysis.outcome);
        read = std::move(analysis.refusedBytes);
    } else {
        outcome = AnalysisOutcome::failureOf(image);
    }
    if (!outcome.succeeded() && !read) {
        // Nothing was read: the file cannot be opened, or it has none of the three sizes, which
        // an archive of any name may have.
        if (std::optional<InputError> error = openError(path)) {
            return errorReport(path, *error, options);
        }
        if (!archiveNamed) {
            if (std::optional<FileReport> report = checkArchive(path, options)) {
                return std::move(*report);
            }
        }
    }
    return reportOn({path, path, path, nullptr}, std::move(outcome), std::move(read),
                    std::move(structure), options);
}

// This thread's buffer for JSON objects, made on its first; null where none can be kept (no
// memory, no room in the system's storage for threads), which only costs time.
std::string* keptJsonBuffer() {
    static const platform::ThreadValue buffers(
        [](void* buffer) { delete static_cast<std::string*>(buffer); });
    if (void* buffer = buffers.get()) return static_cast<std::string*>(buffer);
    auto* buffer = new (std::nothrow) std::string;
    if (buffer != nullptr && !buffers.set(buffer)) {
        delete buffer;
        return nullptr;
    }
    return buffer;
}

FileReport reportOn(const Subject& subject, AnalysisOutcome outcome,
                    std::optional<ImageBytes> read, std::optional<RomStructure> structure,
                    const Options& options) {
    const std::string& path = subject.label;
    const bool showsStructure = options.structure && !options.quiet;
    FileReport report;
    if (!outcome.succeeded() || outcome.value().verdict == ChecksumVerdict::Bad) {
        report.status = exitRefusedOrBad;
    }
    // Hashes and forms cost a pass over the file: they are worked out only where the output shows
    // them (or --accept-forms asks about the exit status), so -q and the default line of accepted
    // files cost what the analysis costs.
    const bool showsLine = !options.quiet && options.mode != OutputMode::Json;
    const bool showsJson = !options.quiet && options.mode == OutputMode::Json;
    const bool wantsHashes = (showsJson && !options.noHashes) ||
                             (showsLine && options.mode == OutputMode::Lines && options.hashes);
    // Known dumps are looked up where a line or a JSON object shows them, or --require-known asks.
    // A lookup costs the CRC32 of the file, so --no-hashes, which leaves the hashes out for speed,
    // leaves it out too.
    const bool looksUp = (showsLine && options.mode == OutputMode::Lines) ||
                         (showsJson && !options.noHashes) || options.requireKnown;
    const bool wantsForm = !outcome.succeeded() &&
                           (showsLine || showsJson || options.acceptForms || options.requireKnown);
    Bytes bytes;
    if (outcome.succeeded()) {
        bytes = outcome.value().image.bytes();
    } else if (wantsHashes || wantsForm || looksUp) {
        // A file the analysis did not read (it has none of the three sizes) is read here.
        if (!read && !subject.filePath.empty()) {
            read = readWholeFile(subject.filePath, {.maxSize = maxHashedFileSize}).bytes;
        }
        if (read) bytes = *read;
    } else {
        read.reset();
    }
    const bool haveBytes = outcome.succeeded() || read.has_value();
    FormFinding finding;
    if (wantsForm && haveBytes) finding = findForm(subject.keyBeside, bytes, options.romKey);
    if (options.acceptForms && finding.form.allImagesGood()) report.status = exitAllGood;
    // A line shows the CRC32 and SHA-1 only; a JSON object all three.
    std::optional<FileHashes> hashes;
    std::optional<FileHashes> shownOnLine;  // the line's CRC32 and SHA-1, which serve the lookup
    std::string hashClause;
    if (wantsHashes && haveBytes) {
        if (showsJson) {
            hashes = hashesOf(bytes);
        } else {
            shownOnLine = lineHashesOf(bytes);
            hashClause = lineHashes(*shownOnLine);
        }
    }
    // The hashes of the form's plain images, which a JSON object shows, serve the lookup too.
    std::vector<FileHashes> imageHashes;
    if (hashes) {
        for (const PlainImage& image : finding.form.images)
            imageHashes.push_back(hashesOf(image.bytes));
    }
    std::optional<Identification> identification;
    if (looksUp && haveBytes) {
        identification = identify(options.known ? *options.known : builtInLists(), bytes,
                                  hashes        ? &*hashes
                                  : shownOnLine ? &*shownOnLine
                                                : nullptr,
                                  finding,
                                  outcome.succeeded() ? &outcome.value() : nullptr,
                                  structure ? &*structure : nullptr, imageHashes);
    }
    if (options.requireKnown && !(identification && identification->knownGood())) {
        report.status = std::max(report.status, exitRefusedOrBad);
    }
    // What the boot scan finds in a refused image of an image's size, for its line.
    std::string structureNote;
    if (!outcome.succeeded() && showsLine && options.mode == OutputMode::Lines) {
        if (structure) {
            structureNote = structureClause(*structure);
        } else if (read && isImageSize(read->size())) {
            structureNote = structureClause(describeStructure(*read));
        }
    }

    // With -q no result is shown, so none is composed: the status is all a quiet run keeps.
    if (options.quiet) return report;
    switch (options.mode) {
        case OutputMode::Lines:
            report.result = fileLine(path, outcome, structureNote, hashClause, finding,
                                     options.romKey, options.hashes,
                                     identification ? &*identification : nullptr);
            report.result += "\n";
            if (structure) report.result += structureText(*structure);
            break;
        case OutputMode::Json: {
            // Written in a buffer the thread keeps from file to file, then copied into a string
            // of its own length: an object waiting for its turn holds its bytes and no more.
            std::string unkept;
            std::string* const kept = keptJsonBuffer();
            std::string& line = kept != nullptr ? *kept : unkept;
            line.clear();
            line.reserve(showsStructure ? 65536 : 24576);
            JsonWriter json(line);
            json.beginObject();
            writeOutcomeMembers(json, path, outcome);
            if (subject.member) {
                json.member("archive", subject.member->archive);
                json.member("entry", subject.member->entry);
            }
            if (hashes) writeHashMembers(json, *hashes);
            writeFormMember(json, path, finding, !options.noHashes,
                            identification ? &*identification : nullptr, imageHashes);
            if (identification) {
                writeKnownMember(json, *identification);
            } else if (!options.noHashes) {
                json.member("known", nullptr);
            }
            if (options.structure) {
                // null when the file could not be read as an image (it did not open, or has
                // none of the three sizes).
                json.key("structure");
                if (structure) {
                    writeStructure(json, *structure);
                } else {
                    json.value(nullptr);
                }
            }
            json.endObject();
            line += "\n";
            report.result.assign(line);
            break;
        }
        case OutputMode::Report:
        case OutputMode::Extract:
            if (outcome.succeeded()) {
                // On a terminal the report's texts from the image cannot drive it.
                report.result = standardOutputIsTerminal() ? terminalReport(outcome.value())
                                                           : composeReport(outcome.value());
            } else {
                report.note = textLine(path, outcome) +
                              formLineAddition(path, finding, options.romKey, false);
            }
            break;
    }
    return report;
}

// The lines (or nothing, with -q) that may wait per thread behind a file still being checked.
constexpr std::size_t smallResultsPerThread = 32;
// The JSON objects with a file's structure (or its text) that may wait per thread.
constexpr std::size_t largeResultsPerThread = 2;

class CheckRun {
public:
    explicit CheckRun(const Options& options) : options_(options), output_(options.quiet) {}

    int run() {
        if (const std::optional<std::string> problem =
                options_.romKey.empty() ? std::nullopt : keyProblem(*findKey({}, options_.romKey))) {
            output_.message(quotedName(options_.romKey) + ": the key file " + *problem);
            return exitRunError;
        }
        if (!options_.merge.empty()) return runMerge();
        const bool oneImageOnly =
            options_.mode == OutputMode::Extract || !options_.outputFile.empty();
        // The sizes of the files in folders are looked at on the pool's threads, unless the run
        // needs the number of files to check before it starts: one image only, or a progress
        // line that counts them.
        const FolderSizes sizes = oneImageOnly || options_.normalise || output_.mayShowProgress()
                                      ? FolderSizes::ByTheWalk
                                      : FolderSizes::LeftToTheCheck;
        const PathList list = collectPaths(options_.paths, options_.recursive, sizes);
        if (oneImageOnly && list.items.size() != 1) {
            output_.message("-o and --extract work on exactly one image, but " +
                            std::to_string(list.items.size()) + " files are to be checked");
            return exitRunError;
        }
        if (options_.normalise) {
            normaliseOne(list.items.front());
            return status_;
        }
        if (list.items.empty()) output_.resultMessage("no image files found");

        if (oneImageOnly) {
            const PathItem& item = list.items.front();
            if (item.error) {
                print(checkItem(item, options_));
                return exitRunError;
            }
            writeOne(item.path, analyseImage(item.path));
            return status_;
        }

        // The files are checked on the pool and their results written in path order, so the
        // output is the same bytes whatever the number of threads.
        output_.startProgress(list.items.size());
        // Results of a line or less may pile up far behind a slow file at little cost, so that
        // the other threads go on; a JSON object is some ten kilobytes and a few per thread keep
        // the memory low; with the structure it is three or four times that, and fewer wait.
        const bool smallResults =
            options_.quiet || (options_.mode == OutputMode::Lines && !options_.structure);
        std::size_t waiting = OrderedPool<FileReport>::defaultResultsPerThread;
        if (smallResults) {
            waiting = smallResultsPerThread;
        } else if (options_.structure) {
            waiting = largeResultsPerThread;
        }
        OrderedPool<FileReport> pool(
            list.items.size(), options_.jobs,
            [&](std::size_t k) {
                // Each thread checks one file after another: the image blocks of one serve the
                // next.
                keepImageBlocks();
                return checkItem(list.items[k], options_);
            },
            waiting);
        std::size_t passedOver = list.passedOver;
        std::size_t unreadable = 0;
        bool anyChecked = false;
        while (std::optional<FileReport> report = pool.next()) {
            anyChecked = anyChecked || !report->leftOut;
            status_ = std::max(status_, report->status);
            passedOver += report->passedOver;
            unreadable += report->unreadable;
            const bool ok = print(*report);
            output_.advanceProgress();
            if (!ok) break;
        }
        output_.endProgress();
        // Every file the walk left to the check turned out to be of no size to check.
        if (!list.items.empty() && !anyChecked) output_.resultMessage("no image files found");
        if (passedOver > 0) {
            output_.message(std::to_string(passedOver) +
                            (passedOver == 1 ? " file was" : " files were") +
                            " passed over: no image or form has its size");
        }
        if (unreadable > 0) {
            output_.message(std::to_string(unreadable) +
                            (unreadable == 1 ? " file was passed over: it cannot be read here"
                                             : " files were passed over: they cannot be read "
                                               "here") +
                            " (named above)");
        }
        return status_;
    }

private:
    // --normalise: the plain image of one file, written whole or not at all, then read back and
    // analysed like any file checked.
    void normaliseOne(const PathItem& item) {
        const std::string& path = item.path;
        std::string keyBeside = path;
        AnalysisOutcome outcome = AnalysisOutcome::failure({});
        std::optional<ImageBytes> bytes;
        const bool archiveEntry = item.error && item.error->kind == "missing";
        if (path == standardInputName || archiveEntry) {
            // Standard input, or an entry of an archive named ARCHIVE/ENTRY.
            std::optional<ImageBytes> given =
                archiveEntry ? readMember(item, keyBeside) : readStandardInput();
            if (!given) return;
            ImageAnalysis analysis = analyseImageKeeping(std::move(*given));
            outcome = std::move(analysis.outcome);
            if (outcome.succeeded()) {
                writeChosen(path, outcome.value().image.bytes(), true, {});
                return;
            }
            bytes = std::move(analysis.refusedBytes);
        } else if (item.error) {
            print(checkItem(item, options_));
            fail();
            return;
        } else {
            inputs_.add(path);
            outcome = analyseImage(path);
            if (outcome.succeeded()) {
                writeChosen(path, outcome.value().image.bytes(), true, {});
                return;
            }
            bytes = readWholeFile(path, {.maxSize = maxHashedFileSize}).bytes;
        }
        FormFinding finding;
        if (bytes && canHoldForm(bytes->size())) {
            FormContext context;
            std::optional<KeyFile> key;
            if (hasEncryptedHeader(*bytes)) key = findKey(keyBeside, options_.romKey);
            if (key && keyProblem(*key)) {
                finding.unusableKey.emplace(key->path, *keyProblem(*key));
                key.reset();
            }
            if (key) {
                context.key = key->bytes();
                inputs_.add(key->path);
            }
            finding.form = recogniseForm(*bytes, context);
            if (key) finding.keyPath = key->path;
        }
        if (finding.form.status != FormStatus::Recognised &&
            !(bytes && isSignedImage(*bytes))) {
            // The file's line first, as any run prints it, then what keeps it from a plain image.
            output_.resultMessage(textLine(path, outcome) +
                                  formLineAddition(path, finding, options_.romKey, false));
        }
        writeChosen(path, bytes ? Bytes(*bytes) : Bytes{}, false, finding);
    }

    // The plain image --normalise takes from a file (the same choice as vindle-rom plain), written;
    // or what the file is and why nothing is written.
    void writeChosen(const std::string& path, Bytes file, bool accepted,
                     const FormFinding& finding) {
        const PlainChoice choice =
            choosePlainImage(quotedName(path), file, accepted, finding, options_.slot,
                             "vindle-check --merge HI LO --normalise -o FILE");
        switch (choice.result) {
            case PlainChoice::Result::Image:
                writePlain(choice.image);
                return;
            case PlainChoice::Result::WrongSlot:
                output_.message(choice.advice);
                fail();
                return;
            case PlainChoice::Result::Refused:
                output_.message(choice.advice);
                status_ = std::max(status_, exitRefusedOrBad);
                return;
        }
    }

    // The bytes of standard input for --normalise, or nothing when they cannot be had (said).
    std::optional<ImageBytes> readStandardInput() {
        StreamBytes input = readWholeStream(platform::standardInput(), maxFormFileSize);
        if (input.result == StreamBytes::Result::Whole) return std::move(input.bytes);
        const std::string why = input.result == StreamBytes::Result::TooLong
                                    ? "standard input gives more than " +
                                          std::to_string(maxFormFileSize) +
                                          " bytes, more than any image or form has"
                                    : std::string(std::strerror(input.error));
        output_.message(quotedName(standardInputName) + ": " + why);
        fail();
        return std::nullopt;
    }

    // The bytes of the entry an ARCHIVE/ENTRY path names, or nothing when it cannot be had
    // (said). keyBeside becomes the archive, beside which rom.key is looked for.
    std::optional<ImageBytes> readMember(const PathItem& item, std::string& keyBeside) {
        const std::optional<ArchiveMemberPath> member = splitArchiveMemberPath(item.path);
        if (!member) {
            print(checkItem(item, options_));
            fail();
            return std::nullopt;
        }
        inputs_.add(member->archive);
        keyBeside = member->archive;
        std::optional<ArchiveEntry> found;
        const ArchiveResult result = readArchiveMember(*member, archiveLimits(), found);
        std::string why;
        if (found && found->kind == EntryKind::Candidate) return std::move(found->bytes);
        if (found) {
            why = passedOverReason(*found);
        } else if (result.end == ArchiveEnd::NotAnArchive) {
            why = quotedName(member->archive) + " is no archive that can be read";
        } else if (result.end == ArchiveEnd::Complete) {
            why = "the archive holds no entry of that name";
        } else {
            why = "the archive cannot be read to that entry" +
                  (result.detail.empty() ? std::string() : ": " + oneLine(result.detail));
        }
        output_.message(quotedName(item.path) + ": " + why);
        fail();
        return std::nullopt;
    }

    // --merge HI LO: the halves of a 32-bit machine's Kickstart (or the even and odd files of two
    // 8-bit chips) analysed as one image; with
    // --normalise the image is written.
    int runMerge() {
        const std::string& hiPath = options_.merge[0];
        const std::string& loPath = options_.merge[1];
        inputs_.add(hiPath);
        inputs_.add(loPath);
        std::optional<ImageBytes> hi = readWholeFile(hiPath, {.maxSize = maxHashedFileSize}).bytes;
        std::optional<ImageBytes> lo = readWholeFile(loPath, {.maxSize = maxHashedFileSize}).bytes;
        for (const auto& [path, bytes] : {std::pair{&hiPath, &hi}, std::pair{&loPath, &lo}}) {
            if (!*bytes) {
                output_.message(quotedName(*path) + ": cannot be read as a file");
                return exitRunError;
            }
        }
        const std::string name = quotedName(hiPath) + " + " + quotedName(loPath);
        // The same joining, and the same words, as vindle-rom merge.
        const JoinedPair joined = joinPair(*hi, *lo);
        const std::string advice = pairAdvice(joined, quotedName(hiPath), quotedName(loPath));
        switch (joined.result) {
            case JoinedPair::Result::Image:
                return printMerged(name, joined.image, pairReadingText(joined), {});
            case JoinedPair::Result::WrongSum:
                return printMerged(name, joined.image, pairReadingText(joined), advice);
            case JoinedPair::Result::SizesDiffer:
                writeResult(name + ": refused  " + advice + "\n");
                return std::max(status_, exitRefusedOrBad);
            case JoinedPair::Result::NoImage:
                break;
        }
        // No reading gives an image: say what the two files are.
        status_ = std::max(status_, exitRefusedOrBad);
        writeResult(textLine(name, *joined.asGiven) + "  =>  " + advice + "\n");
        if (options_.normalise) output_.message(name + ": no plain image to write");
        return status_;
    }

    int printMerged(const std::string& name, const ImageBytes& merged, std::string_view how,
                    std::string_view warning) {
        const AnalysisOutcome outcome = analyseImageBytes(merged);
        if (!outcome.succeeded() || outcome.value().verdict == ChecksumVerdict::Bad) {
            status_ = std::max(status_, exitRefusedOrBad);
        }
        std::string line = textLine(name, outcome);
        if (options_.hashes) line += lineHashes(merged);
        if (!how.empty()) line += std::string("  =>  ") + std::string(how);
        if (!warning.empty()) line += std::string("  =>  ") + std::string(warning);
        line += knownClauseOf(merged, outcome);
        if (options_.normalise && (isStandardOutput(options_.outputFile) ||
                                   isStream(options_.outputFile))) {
            // The merged image goes to the stream; its line must not go into it first.
            output_.resultMessage(line);
        } else if (!writeResult(line + "\n")) {
            return status_;
        }
        if (options_.normalise) writePlain(merged);
        return status_;
    }

    // What the known dumps say of an image that --merge or --normalise made, at the end of its
    // line as at the end of any file's; --require-known counts it as it counts a file.
    std::string knownClauseOf(Bytes image, const AnalysisOutcome& outcome) {
        const Identification identification =
            identify(options_.known ? *options_.known : builtInLists(), image, nullptr, {},
                     outcome.succeeded() ? &outcome.value() : nullptr, nullptr);
        if (options_.requireKnown && !identification.knownGood()) {
            status_ = std::max(status_, exitRefusedOrBad);
        }
        return knownClause(identification);
    }

    // Writes the plain image to -o (never over an input, never over a file without --force),
    // reads it back and prints what the analysis says of the file written.
    void writePlain(Bytes image) {
        if (!outputFileIsFree()) return;
        const std::string_view part(reinterpret_cast<const char*>(image.data()), image.size());
        if (isStandardOutput(options_.outputFile)) {
            // The image is the run's standard output (-o /dev/stdout, also redirected to a file):
            // written through the descriptor the shell set up, never by replacing the file.
            if (!writeResult(part)) return;
        } else {
            const std::string_view parts[] = {part};
            if (!writeFile(writeFileParts(options_.outputFile, parts, "Error saving plain image",
                                          writeMode()))) {
                return;
            }
        }
        // A stream (standard output, a pipe, a terminal) cannot be read back by its name: the bytes
        // that went into it are what is judged, and the line goes to standard error, beside the
        // image rather than into it.
        const bool stream = isStandardOutput(options_.outputFile) || isStream(options_.outputFile);
        const AnalysisOutcome written =
            stream ? analyseImageBytes(ImageBytes(image.begin(), image.end()))
                   : analyseImage(options_.outputFile);
        if (!written.succeeded() || written.value().verdict == ChecksumVerdict::Bad) {
            status_ = std::max(status_, exitRefusedOrBad);
        }
        std::string line = textLine(options_.outputFile, written);
        if (options_.hashes) line += lineHashes(image);
        line += knownClauseOf(image, written);
        if (stream) {
            output_.resultMessage(line);
        } else {
            writeResult(line + "\n");
        }
    }

    static bool isStandardOutput(const std::string& path) {
        const std::optional<FileIdentity> file = fileIdentity(path);
        return file && file == fileIdentity(platform::standardOutput());
    }

    static bool isStream(const std::string& path) {
        using platform::FileKind;
        platform::FileStatus info;
        return platform::pathStatus(path, platform::Links::Followed, info) &&
               (info.kind == FileKind::Pipe || info.kind == FileKind::CharacterDevice ||
                info.kind == FileKind::Socket);
    }

    // False when the run must end: output that could not be written.
    bool print(const FileReport& report) {
        if (!report.note.empty()) output_.resultMessage(report.note);
        const std::string_view result = report.result;
        std::size_t written = 0;
        for (const FileReport::Message& message : report.messages) {
            if (message.at > written) {
                if (!writeResult(std::string(result.substr(written, message.at - written)))) {
                    return false;
                }
                written = message.at;
            }
            if (message.aboutRun) {
                output_.message(message.text);
            } else {
                output_.resultMessage(message.text);
            }
        }
        if (written == result.size()) return true;
        return writeResult(std::string(result.substr(written)));
    }

    // --extract, or --report with -o: one image whose bytes go to the output file.
    void writeOne(const std::string& path, const AnalysisOutcome& outcome) {
        if (!outcome.succeeded() || outcome.value().verdict == ChecksumVerdict::Bad) {
            status_ = std::max(status_, exitRefusedOrBad);
        }
        if (!outcome.succeeded()) {
            output_.resultMessage(textLine(path, outcome));
            return;
        }
        inputs_.add(path);
        if (!outputIsNoInput()) return;
        if (options_.mode == OutputMode::Extract) {
            extract(path, outcome.value());
            return;
        }
        if (!outputFileIsFree()) return;
        writeFile(writeReport(options_.outputFile, outcome.value(), writeMode()));
    }

    bool extract(const std::string& path, const AnalysisResult& result) {
        const ModuleChoice choice = chooseModule(result.modules, options_.module);
        if (choice.module == nullptr) {
            output_.message(quotedName(path) + ": " + choice.problem);
            return fail();
        }
        if (!outputFileIsFree()) return false;
        return writeFile(writeModuleFile(options_.outputFile, result.image.bytes(), *choice.module,
                                         writeMode()));
    }

    WriteMode writeMode() const {
        return options_.force ? WriteMode::Replace : WriteMode::KeepExisting;
    }

    bool outputIsNoInput() {
        if (!inputs_.includes(options_.outputFile)) return true;
        output_.message(quotedName(options_.outputFile) + " is the file being read; name another");
        return fail();
    }

    // -o never replaces a file this run reads (an image, a half, a key), --force or not, and no
    // other file without --force. Asked before anything is written, so that a file left behind
    // by a failed write is not taken for one that was there.
    bool outputFileIsFree() {
        if (!outputIsNoInput()) return false;
        if (options_.force || nothingIsAt(options_.outputFile)) return true;
        output_.message(quotedName(options_.outputFile) + " exists; give --force to replace it");
        return fail();
    }

    bool writeFile(const std::optional<WriteFailure>& failure) {
        if (!failure) return true;
        output_.message(quotedName(options_.outputFile) + ": " + failure->caption + ": " +
                        writeFailureText(*failure));
        return fail();
    }

    bool writeResult(std::string_view bytes) {
        if (output_.result(bytes)) return true;
        const int error = errno;
        // A reader that has gone (head, a pager that quits) wants no more; it is told nothing,
        // as cat tells it nothing.
        if (error != EPIPE) {
            output_.message(std::string("cannot write the results to standard output: ") +
                            std::strerror(error));
        }
        return fail();
    }

    bool fail() {
        status_ = exitRunError;
        return false;
    }

    const Options& options_;
    Output output_;
    RunInputs inputs_;
    int status_ = exitAllGood;
};

}  // namespace

int runCheck(const Options& options) {
    if (options.dats.empty()) return CheckRun(options).run();
    // The DAT files are read once, before any file is checked; one that cannot be read ends the
    // run before it starts.
    Outcome<std::shared_ptr<const KnownLists>> lists = loadKnownLists(options.dats);
    if (!lists.succeeded()) {
        Output(options.quiet).message(lists.failureText());
        return exitRunError;
    }
    Options withLists = options;
    withLists.known = std::move(lists).value();
    return CheckRun(withLists).run();
}

}  // namespace vindle::cli
