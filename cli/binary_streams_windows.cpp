// SPDX-License-Identifier: MIT
// Linked into the Windows programs only: their standard input, output and error carry bytes as
// they are, as on POSIX systems, before main runs. Without it the C runtime writes every line
// feed as CR LF (a report's own CR LF would become CR CR LF) and ends standard input at a ^Z.
#include <fcntl.h>
#include <io.h>

#include <cstdio>

namespace {

const bool binaryStreams = [] {
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    return true;
}();

}  // namespace
