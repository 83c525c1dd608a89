// SPDX-License-Identifier: MIT
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/outcome.h"
#include "cli/form_report.h"
#include "identity/dat_file.h"
#include "identity/known_clause.h"
#include "identity/known_dumps.h"
#include "identity/stored_checksums.h"
#include "structure/rom_structure.h"

namespace vindle::cli {

// What a file is and the clause that says it, shared with the window.
using Identification = vindle::DumpIdentification;
using vindle::knownClause;

class JsonWriter;

// The lists a run looks its files up in: the built-in table, then the DAT files given with --dat,
// in their order. Read once before the first file; the files' checks share it.
struct KnownLists {
    std::vector<DatFile> dats;
    DumpLookup lookup{{builtInDumps()}};
};

// The built-in table alone, for a check without --dat.
const KnownLists& builtInLists();

// The DAT files read, or the first one's failure ("PATH:LINE: what").
Outcome<std::shared_ptr<const KnownLists>> loadKnownLists(const std::vector<std::string>& dats);

// file: the file's bytes; hashes: its hashes when already computed (--json), imageHashes those
// of its form's plain images, in order. accepted: what the analysis found when it accepted the
// file; nullptr when it refused it, which is then also looked up by its SHA-1 (a content a list
// knows by its SHA-1 alone), for an overdump, and by its stored checksum and exec. structure: the
// boot scan of it, when already made. Each plain image of the form is looked up too.
Identification identify(const KnownLists& lists, Bytes file, const FileHashes* hashes,
                        const FormFinding& finding, const AnalysisResult* accepted,
                        const RomStructure* structure, std::span<const FileHashes> imageHashes = {});

// The "known" member: an object, or null when nothing is known.
void writeKnownMember(JsonWriter& json, const Identification& identification);
// The "known" member of the form's plain image k: what the lists say of that image as the file's
// member says it of the image it names (null when nothing).
void writeImageKnownMember(JsonWriter& json, const Identification& identification, std::size_t k);

}  // namespace vindle::cli
