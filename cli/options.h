// SPDX-License-Identifier: MIT
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vindle::cli {

struct KnownLists;

// What goes to standard output for each file checked.
enum class OutputMode {
    Lines,    // one line per file: path, verdict, summary
    Report,   // the report of each accepted image, byte for byte
    Json,     // one JSON object per file (JSON Lines)
    Extract,  // nothing: the module named goes to the output file
};

struct Options {
    std::vector<std::string> paths;
    bool recursive = false;
    OutputMode mode = OutputMode::Lines;
    std::string module;      // --extract: a 1-based index or a module name
    std::string outputFile;  // -o; empty: standard output
    bool force = false;      // -o may replace an existing file
    bool quiet = false;
    unsigned jobs = 1;         // files checked at a time
    bool hashes = false;       // --hashes: CRC32 and SHA-1 on the default line
    bool noHashes = false;     // --no-hashes: JSON lines without crc32, md5 and sha1
    bool acceptForms = false;  // --accept-forms: a form whose images are all good counts as good
    std::string romKey;        // --rom-key: the key file of encrypted images
    std::vector<std::string> merge;   // --merge HI LO
    bool normalise = false;           // --normalise: write the plain image to -o
    std::optional<std::size_t> slot;  // --slot: which image of a switcher file --normalise writes
    bool structure = false;  // --structure: each image's header and boot-scan modules as well
    std::vector<std::string> dats;  // --dat: DAT files whose entries are looked up as well
    bool requireKnown = false;      // --require-known: only known good dumps count as good
    // The lists the files are looked up in, read once by the run; none: the built-in table.
    std::shared_ptr<const KnownLists> known;
};

// The command line parsed, or what to print instead of running: the help or version text (for
// standard output, status 0) or a usage error (for standard error, status 2).
struct ParsedCommandLine {
    std::optional<Options> options;
    std::string standardOutput;
    std::string standardError;
    int exitStatus = 0;
};

inline constexpr int exitAllGood = 0;
inline constexpr int exitRefusedOrBad = 1;
inline constexpr int exitRunError = 2;

ParsedCommandLine parseCommandLine(int argc, const char* const* argv);

}  // namespace vindle::cli
