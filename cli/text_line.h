// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <string_view>

#include "sequence/analysis.h"

namespace vindle::cli {

// The summary proper in one line, without the checksum line (the verdict stands before it):
// "Kickstart 3.1 (40.63) for Amiga 500/600/2000, 512 kB, 1993, 43 resident modules".
std::string oneLineSummary(const AnalysisResult& result);

// "kick.rom: OK  Kickstart ..." or "x.rom: refused  Unknown Kickstart version ..." (the line feeds
// of the failure text, its leading one included, become spaces). A path with control characters
// is quoted (quotedName). No line end.
std::string textLine(std::string_view path, const AnalysisOutcome& outcome);

// The report as it is shown on a terminal: the report's lines with their CR LF, and inside each
// line every control byte escaped (escapedControlBytes), those of a module's ID string included:
// some patched ROMs carry console escape sequences and line breaks there.
std::string terminalReport(const AnalysisResult& result);

}  // namespace vindle::cli
