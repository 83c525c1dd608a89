// SPDX-License-Identifier: MIT
#pragma once

namespace vindle::cli {

// The whole of vindle-check: parses the command line, runs the check and returns the exit status.
// A write into a pipe whose reader has gone ends the run with status 2 instead of killing the
// process, and so does running out of memory (with a message); files already written stay whole.
int checkMain(int argc, char** argv);

}  // namespace vindle::cli
