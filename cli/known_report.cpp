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

Identification identify(const KnownLists& lists, Bytes file, std::string_view sha1,
                        const FormFinding& finding, bool refused, const RomStructure* structure) {
    const DumpLookup& lookup = lists.lookup;
    // An accepted image pays for its SHA-1 only when a row has its CRC32. A refused file is
    // rarer and costs a pass for its forms anyway: its SHA-1 also finds the rows that give no
    // CRC32 (most byte-swapped and half files).
    std::string computed;
    if (refused && sha1.empty()) {
        computed = sha1Hex(file);
        sha1 = computed;
    }
    Identification found = identifyContent(lookup, file, sha1);
    if (found.match) return found;
    const std::vector<PlainImage>& images = finding.form.images;
    for (std::size_t k = 0; k < images.size(); ++k) {
        found.match = lookup.find(images[k].bytes);
        if (found.match) {
            found.content = Identification::Content::PlainImage;
            found.image = k;
            found.imageCount = images.size();
            return found;
        }
    }
    // A file the analysis accepts is an image of its own size, not a smaller one with more bytes.
    if (!refused) return found;
    if (std::optional<Overdump> overdump = findOverdump(lookup, file)) {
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

void writeKnownMember(JsonWriter& json, const Identification& identification) {
    json.key("known");
    if (identification.match) {
        const DumpMatch& match = *identification.match;
        json.beginObject();
        json.member("matchedBy", match.matchedBy == DumpHash::Sha1 ? "sha1" : "crc32");
        switch (identification.content) {
            case Identification::Content::File:
                json.member("content", "file");
                break;
            case Identification::Content::PlainImage:
                json.member("content", "plain-image");
                json.member("image", static_cast<std::uint64_t>(identification.image));
                break;
            case Identification::Content::Overdump:
                json.member("content", "overdump");
                json.member("imageSize", identification.imageSize);
                break;
        }
        writeDump(json, *match.dump);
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
