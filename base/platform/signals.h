// SPDX-License-Identifier: MIT
#pragma once

// How the system tells a program to end, or that a write of its cannot go on, behind one set of
// functions (POSIX signals; the console's control events on Windows).
namespace vindle::platform {

// Writes to a reader that has stopped (a pipe to head, a pager that quits) and past a file size
// limit fail as writes with EPIPE or EFBIG instead of ending the program at once, so that the run
// reports them and the writer can remove an unfinished file.
void failWritesInsteadOfEnding();

// When the user or the system asks the program to end (SIGINT, SIGTERM, SIGHUP, SIGQUIT; on
// Windows Ctrl+C, Ctrl+Break, the console's closing, logoff and shutdown), clean is called first
// and the program then ends as that request ends it. A signal the program was started with
// ignored (nohup) stays ignored. clean may only read plain memory and call removeFileAtOnce: on
// POSIX systems it runs inside a signal handler.
void cleanBeforeTermination(void (*clean)());

}  // namespace vindle::platform
