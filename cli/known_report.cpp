// SPDX-License-Identifier: MIT
#include "cli/known_report.h"

#include "cli/json_line.h"
#include "cli/json_writer.h"
#include "identity/hashes.h"

namespace vindle::cli {

namespace {

// The exec's ID string as one line: up to its first line break, without trailing blanks. Empty
// when the boot scan found no exec with a text there.
std::string execIdOf(const RomStructure& structure) {
    for (const StructureRom& rom : structure.roms) {
        for (const StructureModule& module : rom.modules) {
            if (module.name != "exec.library" || !module.idStringInside) continue;
            std::string_view id = module.idString;
            id = id.substr(0, id.find_first_of("\r\n"));
            while (!id.empty() && (id.back() == ' ' || id.back() == '\t'))
                id.remove_suffix(1);
            if (!id.empty()) return std::string(id);
        }
    }
    return {};
}

void writeDump(JsonWriter& json, const KnownDump& dump) {
    json.member("description", dump.description);
    json.member("status", dumpStatusName(dump.status));
    json.key("version");
    if (dump.version.empty()) {
        json.value(nullptr);
    } else {
        json.value(dump.version);
    }
    json.key("form");
    if (dump.form == DumpForm::Unknown) {
        json.value(nullptr);
    } else {
        json.value(dumpFormName(dump.form));
    }
    json.key("model");
    if (dump.model.empty()) {
        json.value(nullptr);
    } else {
        json.value(dump.model);
    }
    json.key("sources");
    if (dump.list.empty()) {
        json.value(dump.sources);
    } else {
        json.value(nullptr);
    }
    json.key("list");
    if (dump.list.empty()) {
        json.value(nullptr);
    } else {
        json.value(dump.list);
    }
}

}  // namespace

const KnownLists& builtInLists() {
    static const KnownLists lists;
    return lists;
}

Outcome<std::shared_ptr<const KnownLists>> loadKnownLists(const std::vector<std::string>& dats) {
    auto lists = std::make_shared<KnownLists>();
    std::vector<std::span<const KnownDump>> spans{builtInDumps()};
    for (const std::string& path : dats) {
        Outcome<DatFile> dat = readDatFile(path);
        if (!dat.succeeded()) {
            return Outcome<std::shared_ptr<const KnownLists>>::failure(dat.failureText());
        }
        lists->dats.push_back(std::move(dat).value());
    }
    for (const DatFile& dat : lists->dats)
        spans.push_back(dat.dumps());
    lists->lookup = DumpLookup(std::move(spans));
    return std::shared_ptr<const KnownLists>(std::move(lists));
}

Identification identify(const KnownLists& lists, Bytes file, const FileHashes* hashes,
                        const FormFinding& finding, const AnalysisResult* accepted,
                        const RomStructure* structure, std::span<const FileHashes> imageHashes) {
    const DumpLookup& lookup = lists.lookup;
    const bool refused = accepted == nullptr;
    LookupHints hints;
    if (hashes) {
        hints.crc32 = hashes->crc32;
        hints.sha1 = hashes->sha1;
    }
    // An accepted image pays for its SHA-1 only when a row has its CRC32, or gives a SHA-1 alone
    // and may be an image of its release. A refused file is rarer and costs a pass for its forms
    // anyway: its SHA-1 also finds the rows that give no CRC32 (most byte-swapped and half files),
    // and the CRC32 of its first 256 kB, 512 kB and 1 MB, for an overdump, are had on the way to
    // the whole file's.
    std::string crc32;
    std::string sha1;
    Crc32WithPrefixes crcs;
    if (refused) {
        if (hints.crc32.empty()) {
            crcs = crc32WithPrefixes(file);
            crc32 = crc32Hex(crcs.whole);
            hints.crc32 = crc32;
        }
        if (hints.sha1.empty()) {
            sha1 = sha1Hex(file);
            hints.sha1 = sha1;
        }
    } else {
        hints.acceptedAs = accepted->effectiveEntry.versionLabel;
    }
    Identification found = identifyContent(lookup, file, hints);
    const std::vector<PlainImage>& images = finding.form.images;
    found.imageMatches.reserve(images.size());
    for (std::size_t k = 0; k < images.size(); ++k) {
        const PlainImage& image = images[k];
        LookupHints imageHints;
        if (k < imageHashes.size()) {
            imageHints.crc32 = imageHashes[k].crc32;
            imageHints.sha1 = imageHashes[k].sha1;
        }
        if (image.outcome.succeeded()) {
            imageHints.acceptedAs = image.outcome.value().effectiveEntry.versionLabel;
        }
        found.imageMatches.push_back(lookup.find(image.bytes, imageHints));
        if (found.imageMatches.back() && !found.match) {
            found.match = found.imageMatches.back();
            found.content = Identification::Content::PlainImage;
            found.image = k;
            found.imageCount = images.size();
        }
    }
    if (found.match) return found;
    // A file the analysis accepts is an image of its own size, not a smaller one with more bytes.
    if (!refused) return found;
    if (std::optional<Overdump> overdump = findOverdump(lookup, file, crcs.prefixes)) {
        found.match = overdump->image;
        found.content = Identification::Content::Overdump;
        found.imageSize = overdump->imageSize;
        return found;
    }
    // A ROM the catalogue does not know, and that is no form of an image: named by its stored
    // checksum, or by what its exec says.
    if (finding.form.status != FormStatus::NotRecognised) return found;
    found.stored = findByStoredChecksum(builtInStoredChecksums(), file);
    if (found.stored != nullptr) return found;
    if (structure != nullptr) {
        found.execId = execIdOf(*structure);
    } else if (isImageSize(file.size())) {
        found.execId = execIdOf(describeStructure(file));
    }
    return found;
}

namespace {

// The object of a content a list knows: how it was found, where it is in the file (content: the
// file, plain image k of its form, or the image an overdump starts with) and the row's facts.
void writeMatch(JsonWriter& json, const DumpMatch& match, Identification::Content content,
                std::size_t image, std::uint64_t imageSize) {
    json.member("matchedBy", match.matchedBy == DumpHash::Sha1 ? "sha1" : "crc32");
    switch (content) {
        case Identification::Content::File:
            json.member("content", "file");
            break;
        case Identification::Content::PlainImage:
            json.member("content", "plain-image");
            json.member("image", static_cast<std::uint64_t>(image));
            break;
        case Identification::Content::Overdump:
            json.member("content", "overdump");
            json.member("imageSize", imageSize);
            break;
    }
    writeDump(json, *match.dump);
}

}  // namespace

void writeImageKnownMember(JsonWriter& json, const Identification& identification, std::size_t k) {
    json.key("known");
    if (k >= identification.imageMatches.size() || !identification.imageMatches[k]) {
        json.value(nullptr);
        return;
    }
    json.beginObject();
    writeMatch(json, *identification.imageMatches[k], Identification::Content::PlainImage, k, 0);
    json.endObject();
}

void writeKnownMember(JsonWriter& json, const Identification& identification) {
    json.key("known");
    if (identification.match) {
        const DumpMatch& match = *identification.match;
        json.beginObject();
        writeMatch(json, match, identification.content, identification.image,
                   identification.imageSize);
        if (const KnownDump* other = identification.otherHalf) {
            json.key("otherHalf");
            json.beginObject();
            json.member("description", other->description);
            json.member("form", dumpFormName(other->form));
            if (!other->crc32.empty()) json.member("crc32", other->crc32);
            if (!other->sha1.empty()) json.member("sha1", other->sha1);
            json.endObject();
        }
        json.endObject();
    } else if (const StoredChecksumRow* row = identification.stored) {
        json.beginObject();
        json.member("matchedBy", row->computed ? "rom-sum" : "stored-checksum");
        json.member("description", row->description);
        json.member("version", row->version);
        json.member("form", dumpFormName(row->form));
        json.key("model");
        if (row->model.empty()) {
            json.value(nullptr);
        } else {
            json.value(row->model);
        }
        json.member("sources", row->sources);
        json.endObject();
    } else if (!identification.execId.empty()) {
        json.beginObject();
        json.member("matchedBy", "exec-id");
        json.member("description", latin1ToUtf8(identification.execId));
        json.endObject();
    } else {
        json.value(nullptr);
    }
}

}  // namespace vindle::cli
