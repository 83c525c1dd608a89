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
// of the failure text, its leading one included, become spaces). No line end.
std::string textLine(std::string_view path, const AnalysisOutcome& outcome);

}  // namespace vindle::cli
