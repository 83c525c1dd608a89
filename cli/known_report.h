// SPDX-License-Identifier: MIT
#pragma once

#include <memory>
#include <optional>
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

// file: the file's bytes; sha1: its SHA-1 when already computed. refused: the analysis refused
// the file, which is then also looked up by its SHA-1 (a content a list knows by its SHA-1 alone)
// and by its stored checksum and exec. structure: the boot scan of it, when already made.
Identification identify(const KnownLists& lists, Bytes file, std::string_view sha1,
                        const FormFinding& finding, bool refused, const RomStructure* structure);

// The "known" member: an object, or null when nothing is known.
void writeKnownMember(JsonWriter& json, const Identification& identification);

}  // namespace vindle::cli
