// SPDX-License-Identifier: MIT
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/outcome.h"
#include "cli/form_report.h"
#include "identity/dat_file.h"
#include "identity/known_dumps.h"
#include "identity/stored_checksums.h"
#include "structure/rom_structure.h"

namespace vindle::cli {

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

// What the lists, the stored checksum and the ROM itself say a file is, the first that speaks:
// the file as it is (by its hashes), the plain images of its form, its first bytes (an overdump);
// for a file the analysis refuses, its stored checksum, then the ID string of the exec the boot
// scan finds in it.
struct Identification {
    enum class Content { File, PlainImage, Overdump };
    std::optional<DumpMatch> match;
    Content content = Content::File;
    std::size_t image = 0;          // PlainImage: which of the form's images, from 0
    std::size_t imageCount = 0;     // PlainImage: how many the form has
    std::uint64_t imageSize = 0;    // Overdump: the size of the image it starts with
    std::uint64_t fileSize = 0;
    const KnownDump* otherHalf = nullptr;   // a half's partner in the same list
    const StoredChecksumRow* stored = nullptr;
    std::string execId;  // read from the ROM: the exec's ID string, one line

    bool known() const { return match.has_value(); }
    // A good dump by its hashes: --require-known asks for one.
    bool knownGood() const;
};

// file: the file's bytes; sha1: its SHA-1 when already computed. refused: the analysis refused
// the file, which is then also looked up by its SHA-1 (a content a list knows by its SHA-1 alone)
// and by its stored checksum and exec. structure: the boot scan of it, when already made.
Identification identify(const KnownLists& lists, Bytes file, std::string_view sha1,
                        const FormFinding& finding, bool refused, const RomStructure* structure);

// The bracketed clause at the end of the default line, with its two leading blanks; empty when
// nothing is known.
std::string knownClause(const Identification& identification);

// The "known" member: an object, or null when nothing is known.
void writeKnownMember(JsonWriter& json, const Identification& identification);

}  // namespace vindle::cli
