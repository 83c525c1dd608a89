// SPDX-License-Identifier: MIT
#include "cli/options.h"

#include <CLI/CLI.hpp>
#include <algorithm>

#include "cli/file_pool.h"
#include "vindle/version.h"

namespace vindle::cli {

namespace {

// Turns the command line into either a filled Options or the text to print in its place.
// parseCommandLine binds options to fields of a local Options, declares which of them exclude or
// need one another, and lets CLI11 parse. It then sets the output mode and tests by hand the rules
// those declarations cannot express. Help, version and usage errors all come back as a
// ParsedCommandLine without options; nothing is printed here and the process is not ended.
constexpr const char* programName = "vindle-check";
constexpr unsigned maxJobs = 1024;

// Leaves options empty, which tells the caller there is nothing to run. The text "PATH is
// required" becomes "vindle-check: PATH is required", followed by the line that points to --help.
ParsedCommandLine usageError(const std::string& message) {
    ParsedCommandLine parsed;
    parsed.standardError =
        std::string(programName) + ": " + message + "\nRun with --help for more information.\n";
    parsed.exitStatus = exitRunError;
    return parsed;
}

}  // namespace

ParsedCommandLine parseCommandLine(int argc, const char* const* argv) {
    CLI::App app(
        "Checks Amiga Kickstart ROM images (256 KB, 512 KB, 1 MB) as the Vindle window "
        "does, one file or whole collections.",
        programName);
    app.footer(
        "A file the analysis refuses is also looked at in the other forms collections hold it in: "
        "encrypted (AMIROMTYPE1 and a key file), byte-swapped, a hi or lo half for a 32-bit "
        "machine, repeated to fill a larger EPROM, several images on a switcher EPROM, or a 1 MB "
        "image with its halves exchanged; what is found follows the refusal.\n\n"
        "A file that a list of known dumps names (by its SHA-1, or by its CRC32 where the list "
        "gives no SHA-1) gets a clause at the end of its line, [known dump: ...], and a \"known\" "
        "object in --json; the built-in table is installed as share/vindle/known-dumps.tsv.\n\n"
        "Exit status: 0 when every file checked was accepted with checksum OK or NONE (with "
        "--accept-forms: or is a form whose plain images all are; with --require-known: and is a "
        "known good dump), 1 when any was refused or BAD, 2 for a usage error, a PATH that does "
        "not exist, a DAT file that cannot be read or output that could not be written.");
    // CLI11 reports this flag by throwing CallForVersion with the string given here; the handler
    // below turns it into standard output.
    app.set_version_flag("--version", std::string(programName) + " " + versionText,
                         "Print the version and exit");

    // CLI11 keeps references to these fields and writes them during app.parse, so this object must
    // stay in place until parsing is over. A field whose option is not given keeps its default
    // from options.h.
    Options options;
    // Not marked as required, because --merge brings its own two files; that one of the two is
    // there is tested after parsing.
    CLI::Option* paths = app.add_option("PATH", options.paths,
                                        "An image file, or with -r a folder whose files of an "
                                        "image's size or of a form's size (a multiple of 128 KB "
                                        "up to 4 MB, or that and 11 bytes) are checked in sorted "
                                        "path order");
    app.add_flag("-r,--recursive", options.recursive,
                 "Check the files in folders and their subfolders (links to folders are not "
                 "followed)");
    // These two only give CLI11 a variable to bind to. The mode is set further down from whether
    // the options were given.
    bool reportFlag = false;
    bool jsonFlag = false;
    CLI::Option* report = app.add_flag("--report", reportFlag,
                                       "Print the report of each accepted image, as Save report... "
                                       "writes it (CR LF)");
    CLI::Option* json = app.add_flag("--json", jsonFlag,
                                     "Print one JSON object per file, one per line (JSON Lines)");
    CLI::Option* extract = app.add_option("--extract", options.module,
                                          "Write the bytes of resident module MODULE (its number "
                                          "in the report or its name) of one image to FILE")
                               ->type_name("MODULE");
    CLI::Option* output = app.add_option("-o,--output", options.outputFile,
                                         "With --report, --extract or --normalise and one image: "
                                         "write to FILE instead of standard output")
                              ->type_name("FILE");
    CLI::Option* force =
        app.add_flag("--force", options.force, "Let -o replace a file that exists");
    app.add_flag("-q,--quiet", options.quiet, "Print no results, only set the exit status");
    CLI::Option* hashes =
        app.add_flag("--hashes", options.hashes,
                     "Add the CRC32 and SHA-1 of each file (and of the plain images of a form) to "
                     "its line");
    // An exclusion holds both ways, but a need only one way: --no-hashes demands --json, while
    // --json stands well without it.
    app.add_flag("--no-hashes", options.noHashes,
                 "With --json: leave out crc32, md5 and sha1 (of the file and of the plain images "
                 "of a form), which take most of the time of a JSON line, and known, which needs "
                 "the CRC32")
        ->excludes(hashes)
        ->needs(json);
    app.add_flag("--accept-forms", options.acceptForms,
                 "Count a file whose form was recognised and whose plain images were all accepted "
                 "with OK or NONE as accepted in the exit status (for EPROM files)");
    app.add_option("--rom-key", options.romKey,
                   "The key file of encrypted images (default: rom.key in the image's folder); "
                   "only its path is ever shown")
        ->type_name("FILE");
    // Exactly two names, so after a successful parse merge is either empty or holds HI and then
    // LO; a single name is a usage error.
    CLI::Option* merge = app.add_option("--merge", options.merge,
                                        "Analyse the hi and lo halves of a 32-bit machine's "
                                        "Kickstart as one image, or the even and odd files of "
                                        "two 8-bit chips")
                             ->expected(2)
                             ->type_name("HI LO");
    CLI::Option* normalise = app.add_flag("--normalise", options.normalise,
                                          "Write the plain image of one file (or of --merge) to "
                                          "-o FILE, read it back and print its line");
    // The range includes both ends: 1 and 8 pass, 0 and 9 are usage errors. The field stays
    // without a value when the option is absent, so no number has to mean "not given".
    CLI::Option* slot = app.add_option("--slot", options.slot,
                                       "With --normalise: the image of a switcher file to write, "
                                       "numbered from 1")
                            ->type_name("N")
                            ->check(CLI::Range(1, 8));
    CLI::Option* structure = app.add_flag(
        "--structure", options.structure,
        "After each file's line, its header and the resident modules the boot scan finds, as "
        "text; with --json a \"structure\" object in every line");
    // For example, --dat a.dat --dat b.dat rom.bin gives two DAT files in that order and one PATH.
    // The order counts: loadKnownLists puts the lists behind the built-in table in the order
    // given.
    app.add_option("--dat", options.dats,
                   "A ROM manager's DAT file (XML) whose entries name files as well as the "
                   "built-in table of known dumps; may be given more than once")
        ->type_name("FILE")
        // One FILE after each --dat, so that the paths after it are not taken for DAT files.
        ->expected(1)
        ->take_all()
        ->allow_extra_args(false);
    app.add_flag("--require-known", options.requireKnown,
                 "Count a file as good in the exit status only when it is a known good dump (not "
                 "unknown, overdumped, patched, hacked or a bad dump)");
    // Set before parsing, so it stands when -j is absent. The range check applies to a number
    // given with -j, not to this default.
    options.jobs = availableCores();
    app.add_option("-j,--jobs", options.jobs,
                   "Check N files at a time; the results keep their order (default: the cores "
                   "available)")
        ->type_name("N")
        ->check(CLI::Range(1u, maxJobs));

    // Each pair is written once, since excludes works in both directions. Together with json and
    // extract below, these rules leave at most one of --report, --json and --extract, on which the
    // choice of mode after parsing relies.
    report->excludes(json)->excludes(extract)->excludes(normalise)->excludes(merge);
    json->excludes(normalise)->excludes(merge);
    extract->excludes(normalise)->excludes(merge);
    merge->excludes(paths);
    // The needs chain: --slot asks for --normalise, which asks for -o, so --slot without an output
    // file is refused too.
    slot->needs(normalise);
    normalise->needs(output);
    // What remains for --structure is the default lines and --json, the two outputs that have a
    // place for it.
    structure->excludes(report)->excludes(extract)->excludes(normalise)->excludes(merge);
    json->excludes(extract);
    extract->needs(output);
    force->needs(output);

    // Help and version requests derive from ParseError in CLI11, so their handlers must come
    // first; behind the general one, --help would end as a usage error with status 2.
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        // exitStatus keeps its default of 0, as for the version text below.
        ParsedCommandLine parsed;
        parsed.standardOutput = app.help();
        return parsed;
    } catch (const CLI::CallForVersion& version) {
        ParsedCommandLine parsed;
        parsed.standardOutput = std::string(version.what()) + "\n";
        return parsed;
    } catch (const CLI::ParseError& error) {
        return usageError(error.what());
    }

    // An Option tests true when it was on the command line. With none of the three given, the mode
    // stays Lines.
    if (*report) options.mode = OutputMode::Report;
    if (*json) options.mode = OutputMode::Json;
    if (*extract) options.mode = OutputMode::Extract;
    // -o goes with any one of three options, whereas needs would demand all of them, so the choice
    // is tested here. It refuses -o with plain lines and with --json.
    if (*output && options.mode != OutputMode::Report && options.mode != OutputMode::Extract &&
        !options.normalise) {
        return usageError("-o,--output needs --report, --extract or --normalise");
    }
    // As --merge excludes PATH, exactly one of the two lists is filled once this has passed.
    if (options.paths.empty() && options.merge.empty()) {
        return usageError("PATH is required");
    }
    // An empty outputFile means standard output in Options, so an empty name given with -o must
    // not get through as if -o were absent.
    if (*output && options.outputFile.empty()) return usageError("-o,--output needs a FILE name");
    // Standard input can be read to its end only once, so a second "-" would have nothing left to
    // check.
    if (std::count(options.paths.begin(), options.paths.end(), "-") > 1) {
        return usageError("- (standard input) may be given once");
    }

    // Safe to move only now: the parse is over and CLI11 writes to the fields no more. Having
    // options set is what tells the caller to run.
    ParsedCommandLine parsed;
    parsed.options = std::move(options);
    return parsed;
}

}  // namespace vindle::cli
