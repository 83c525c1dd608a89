// SPDX-License-Identifier: MIT
// vindle-rom: writes the files people burn onto EPROMs and load into emulators, and proves every
// file it writes by reading it back through the recognition and the analysis.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <string>
#include <vector>

#include "base/output_file.h"
#include "base/platform/console.h"
#include "cli/known_report.h"
#include "cli/rom/commands.h"
#include "vindle/version.h"

namespace {

using namespace vindle::rom;

int usageError(const std::string& message) {
    std::fprintf(stderr, "%s: %s\nRun with --help for more information.\n", programName.data(),
                 message.c_str());
    return exitError;
}

int printHelp(const std::string& text) {
    const bool written =
        std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0;
    return written ? exitGood : exitError;
}

}  // namespace

int main(int argc, char** argv) {
    vindle::platform::showUtf8OnConsole();
    const vindle::platform::ProgramArguments arguments(argc, argv);
    CLI::App program(
        "Writes the files people burn onto EPROMs and load into emulators from Amiga Kickstart "
        "ROM images, and proves each file it writes by reading it back: recognised and analysed "
        "as vindle-check does, and compared byte for byte with the images it was made of.",
        std::string(programName));
    program.footer("EPROM chips: " + chipList() +
                   ".\n\nExit status: 0 when every file was written, read back as exactly what "
                   "was asked for, and every image in it is accepted with checksum OK or NONE; 1 "
                   "when an image in it is refused or BAD, or nothing was written because the "
                   "inputs cannot make what was asked for; 2 for a usage error, an input that "
                   "cannot be read, or output that cannot be written. An existing file is never "
                   "replaced without --force, an input never, and on any failure no file named "
                   "by -o is changed.\n");
    program.set_version_flag("--version", std::string(programName) + " " + vindle::versionText,
                             "Print the version and exit");
    program.require_subcommand(1);
    // Given before or after the command: the lines of the files written name known dumps by them.
    std::vector<std::string> dats;
    program.add_option("--dat", dats,
                       "A ROM manager's DAT file (XML) whose entries name the files written as "
                       "well as the built-in table of known dumps; may be given more than once")
        ->type_name("FILE")
        // One FILE after each --dat, so that the paths after it are not taken for DAT files.
        ->expected(1)
        ->take_all()
        ->allow_extra_args(false);
    program.fallthrough();

    const std::vector<Command> commands{
        addPlainCommand(program), addEpromCommand(program),   addSplitCommand(program),
        addMergeCommand(program), addCombineCommand(program), addFixChecksumCommand(program),
    };

    try {
        program.parse(arguments.count(), arguments.values());
    } catch (const CLI::CallForHelp&) {
        return printHelp(program.help());
    } catch (const CLI::CallForAllHelp&) {
        return printHelp(program.help("", CLI::AppFormatMode::All));
    } catch (const CLI::CallForVersion& version) {
        return printHelp(std::string(version.what()) + "\n");
    } catch (const CLI::ParseError& error) {
        return usageError(error.what());
    }

    // An interrupted write leaves no half-made file beside its target.
    vindle::removeTemporariesOnSignals();
    Session session;
    if (!dats.empty()) {
        vindle::Outcome<std::shared_ptr<const vindle::cli::KnownLists>> lists =
            vindle::cli::loadKnownLists(dats);
        if (!lists.succeeded()) return session.fail(exitError, lists.failureText());
        session.useKnownLists(std::move(lists).value());
    }
    for (const Command& command : commands) {
        if (command.app->parsed()) return command.run(session);
    }
    return usageError("a command is required");
}
