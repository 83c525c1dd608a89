// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "identity/known_dumps.h"
#include "identity/stored_checksums.h"

namespace vindle {

// What the lists, the stored checksum and the ROM itself say a file is, the first that speaks:
// the file as it is (by its hashes), the plain images of its form, its first bytes (an overdump);
// for a file the analysis refuses, its stored checksum, then the ID string of the exec the boot
// scan finds in it.
struct DumpIdentification {
    enum class Content { File, PlainImage, Overdump };
    std::optional<DumpMatch> match;
    Content content = Content::File;
    std::size_t image = 0;        // PlainImage: the first of the form's images a list knows
    std::size_t imageCount = 0;   // PlainImage: how many the form has
    std::uint64_t imageSize = 0;  // Overdump: the size of the image it starts with
    std::uint64_t fileSize = 0;
    // Each plain image of the file's form, in order: what a list knows of it (looked up when the
    // file has a form, whether or not the file itself is known).
    std::vector<std::optional<DumpMatch>> imageMatches;
    const KnownDump* otherHalf = nullptr;  // a half's partner in the same list
    const StoredChecksumRow* stored = nullptr;
    std::string execId;  // read from the ROM: the exec's ID string, one line

    bool known() const { return match.has_value(); }
    // A good dump by its hashes: --require-known asks for one.
    bool knownGood() const;
};

// The first look: the file as it is, by its hashes (CRC32 first, the SHA-1 only where a row may
// need it, each unless given in hints), and a half's partner in the same list.
DumpIdentification identifyContent(const DumpLookup& lookup, Bytes file,
                                   const LookupHints& hints = {});

// The bracketed clause at the end of the default line, with its two leading blanks; empty when
// nothing is known.
std::string knownClause(const DumpIdentification& identification);

}  // namespace vindle
