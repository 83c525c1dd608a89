// SPDX-License-Identifier: MIT
#include "cli/options.h"

#include <CLI/CLI.hpp>

#include "cli/file_pool.h"
#include "vindle/version.h"

namespace vindle::cli {

namespace {

constexpr const char* programName = "vindle-check";
constexpr unsigned maxJobs = 1024;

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
        "Exit status: 0 when every file checked was accepted with checksum OK or NONE, 1 when any "
        "was refused or BAD, 2 for a usage error, a PATH that does not exist or output that could "
        "not be written.");
    app.set_version_flag("--version", std::string(programName) + " " + versionText,
                         "Print the version and exit");

    Options options;
    app.add_option("PATH", options.paths,
                   "An image file, or with -r a folder whose 256 KB, 512 KB and 1 MB files are "
                   "checked in sorted path order")
        ->required();
    app.add_flag("-r,--recursive", options.recursive,
                 "Check the files in folders and their subfolders (links to folders are not "
                 "followed)");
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
                                         "With --report or --extract and one image: write to "
                                         "FILE instead of standard output")
                              ->type_name("FILE");
    CLI::Option* force =
        app.add_flag("--force", options.force, "Let -o replace a file that exists");
    app.add_flag("-q,--quiet", options.quiet, "Print no results, only set the exit status");
    CLI::Option* structure = app.add_flag(
        "--structure", options.structure,
        "After each file's line, its header and the resident modules the boot scan finds, as "
        "text; with --json a \"structure\" object in every line");
    options.jobs = availableCores();
    app.add_option("-j,--jobs", options.jobs,
                   "Check N files at a time; the results keep their order (default: the cores "
                   "available)")
        ->type_name("N")
        ->check(CLI::Range(1u, maxJobs));

    report->excludes(json)->excludes(extract);
    structure->excludes(report)->excludes(extract);
    json->excludes(extract);
    extract->needs(output);
    force->needs(output);

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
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

    if (*report) options.mode = OutputMode::Report;
    if (*json) options.mode = OutputMode::Json;
    if (*extract) options.mode = OutputMode::Extract;
    if (*output && options.mode != OutputMode::Report && options.mode != OutputMode::Extract) {
        return usageError("-o,--output needs --report or --extract");
    }
    if (*output && options.outputFile.empty()) return usageError("-o,--output needs a FILE name");

    ParsedCommandLine parsed;
    parsed.options = std::move(options);
    return parsed;
}

}  // namespace vindle::cli
