// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <string_view>

#include "sequence/analysis.h"
#include "structure/rom_structure.h"

namespace vindle::cli {

// The texts of an image and of the catalogue are bytes in the Amiga's character set, ISO-8859-1:
// byte b becomes U+00bb, written as UTF-8, so no byte is lost or refused.
std::string latin1ToUtf8(std::string_view bytes);

class JsonWriter;

// The members of one file's object: "path", "accepted", then the fields of the accepted image or
// "failureText". The object itself is opened and closed by the caller, who may add members.
void writeOutcomeMembers(JsonWriter& json, std::string_view path, const AnalysisOutcome& outcome);

// One JSON object on one line, without its line end.
std::string jsonLine(std::string_view path, const AnalysisOutcome& outcome);

// The same object with a last member "structure": the structure of the image, or null when the
// file could not be read as an image (it did not open, or has none of the three sizes).
std::string jsonLineWithStructure(std::string_view path, const AnalysisOutcome& outcome,
                                  const RomStructure* structure);

}  // namespace vindle::cli
