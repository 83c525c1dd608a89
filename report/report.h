// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include <string_view>

#include "base/output_file.h"
#include "modules/resident_modules.h"

namespace vindle {

// " 1: F800B6  exec.library                      exec 40.10 (15.7.93)\r\n"; k is 0-based.
std::string composeModuleLine(std::size_t k, const ResidentModule& module);
// The same line, appended to text.
void appendModuleLine(std::string& text, std::size_t k, const ResidentModule& module);

// The report's bytes: summaryText (the summary lines and the modules line), then one line per
// module in table order.
std::string composeReport(std::string_view summaryText, const ModuleTable& modules);

// Writes the report to path: summaryText in one write, then each module line in one write.
std::optional<WriteFailure> writeReport(const std::string& path, std::string_view summaryText,
                                        const ModuleTable& modules,
                                        WriteMode mode = WriteMode::Replace);

}  // namespace vindle
