// SPDX-License-Identifier: MIT
// vindle-check: the Vindle analysis from the command line, for collections of images, emulator
// front ends and scripts.
#include <cstdio>

#include "cli/check_run.h"
#include "cli/options.h"

int main(int argc, char** argv) {
    using namespace vindle::cli;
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
