// SPDX-License-Identifier: MIT
#include "cli/check_main.h"

#include <cstdio>
#include <exception>
#include <new>

#include "base/output_file.h"
#include "base/platform/console.h"
#include "base/platform/signals.h"
#include "cli/check_run.h"
#include "cli/options.h"

namespace vindle::cli {

namespace {

// Written without allocating: the message may be about memory that ran out.
void lastMessage(const char* text, const char* detail = nullptr) {
    std::fputs("vindle-check: ", stderr);
    std::fputs(text, stderr);
    if (detail != nullptr) {
        std::fputs(": ", stderr);
        std::fputs(detail, stderr);
    }
    std::fputc('\n', stderr);
    std::fflush(stderr);
}

int parseAndRun(int argc, char** argv) {
    const ParsedCommandLine parsed = parseCommandLine(argc, argv);
    if (!parsed.options) {
        const std::string& text =
            parsed.standardError.empty() ? parsed.standardOutput : parsed.standardError;
        std::FILE* stream = parsed.standardError.empty() ? stdout : stderr;
        const bool written = std::fwrite(text.data(), 1, text.size(), stream) == text.size() &&
                             std::fflush(stream) == 0;
        return written ? parsed.exitStatus : exitRunError;
    }
    return runCheck(*parsed.options);
}

}  // namespace

int checkMain(int argc, char** argv) {
    // A reader that stops early (head, a pager that quits) makes writes fail with EPIPE, which the
    // run reports as its status; a file size limit (ulimit -f) makes them fail with EFBIG, so the
    // writer can remove its unfinished file instead of the process dying in the middle of it.
    platform::failWritesInsteadOfEnding();
    platform::showUtf8OnConsole();
    const platform::ProgramArguments arguments(argc, argv);
    removeTemporariesOnSignals();
    try {
        return parseAndRun(arguments.count(), arguments.values());
    } catch (const std::bad_alloc&) {
        lastMessage("out of memory");
    } catch (const std::exception& error) {
        // Threads that cannot be started, for one: the system has run out of something too.
        lastMessage("cannot go on", error.what());
    }
    return exitRunError;
}

}  // namespace vindle::cli
