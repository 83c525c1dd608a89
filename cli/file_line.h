// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <string_view>

#include "base/byte_order.h"
#include "cli/form_report.h"
#include "cli/known_report.h"
#include "sequence/analysis.h"

namespace vindle::cli {

// The default line of a file, without its line end, from the pieces worked out about it: the
// verdict and summary (textLine), the boot-scan clause of a refused image (structureNote), the
// CRC32 and SHA-1 (hashClause), what its form holds and the command that writes its plain image
// (formLineAddition), and what the known dumps say (knownClause, when looked up).
std::string fileLine(std::string_view path, const AnalysisOutcome& outcome,
                     std::string_view structureNote, std::string_view hashClause,
                     const FormFinding& finding, std::string_view romKeyOption, bool formHashes,
                     const Identification* identification);

// The default line of a file whose bytes are in memory, every piece worked out as a check without
// options works it out: what vindle-check prints for the file (with --dat: lists, which include
// the DAT files).
std::string fileLineOf(const std::string& path, Bytes file,
                       const KnownLists& lists = builtInLists());

}  // namespace vindle::cli
