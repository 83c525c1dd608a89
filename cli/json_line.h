// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <string_view>

#include "sequence/analysis.h"

namespace vindle::cli {

// The texts of an image and of the catalogue are bytes in the Amiga's character set, ISO-8859-1:
// byte b becomes U+00bb, written as UTF-8, so no byte is lost or refused.
std::string latin1ToUtf8(std::string_view bytes);

class JsonWriter;

// The members of one file's object: "path" ("pathBytes" after it, the path's bytes in hexadecimal,
// when the path is not UTF-8), "accepted", then the fields of the accepted image or
// "failureText". The object itself is opened and closed by the caller, who may add members.
void writeOutcomeMembers(JsonWriter& json, std::string_view path, const AnalysisOutcome& outcome);

// One JSON object on one line, without its line end.
std::string jsonLine(std::string_view path, const AnalysisOutcome& outcome);

}  // namespace vindle::cli
