// SPDX-License-Identifier: MIT
#include "report/report.h"

#include <vector>

#include "base/messages.h"

namespace vindle {

namespace {

// Turns the module table into text rows, placed after the summary either in one string or as
// separate parts for writeFileParts. Both routes build their rows through appendModuleLine, so
// content and order agree.
constexpr std::size_t nameColumns = 32;

}  // namespace

void appendModuleLine(std::string& line, std::size_t k, const ResidentModule& module) {
    // "%2zu: %6X  ", then the texts.
    appendDecimal(line, static_cast<long long>(k + 1), 2);
    line += ": ";
    appendHex(line, module.address, 6, ' ');
    line += "  ";
    // Texts are the image's bytes and are copied as they stand.
    line += module.name;
    // Pads the name so that ID strings line up: "exec.library" has 12 characters and gets 20
    // blanks. A full 32-character name skips this, and the unsigned subtraction cannot wrap.
    if (module.name.size() < nameColumns) line.append(nameColumns - module.name.size(), ' ');
    line += "  ";
    line += module.idString;
    line += "\r\n";
}

std::string composeModuleLine(std::size_t k, const ResidentModule& module) {
    std::string line;
    // 16 is the fixed part: 2 + 2 + 6 + 2 before the name, 2 after it and 2 for CR LF.
    line.reserve(16 + nameColumns + module.idString.size());
    appendModuleLine(line, k, module);
    return line;
}

std::string composeReport(std::string_view summaryText, const ModuleTable& modules) {
    std::string report;
    report.reserve(summaryText.size() + modules.size() * 96);
    report += summaryText;
    for (std::size_t k = 0; k < modules.size(); ++k) {
        appendModuleLine(report, k, modules[k]);
    }
    return report;
}

std::optional<WriteFailure> writeReport(const std::string& path, std::string_view summaryText,
                                        const ModuleTable& modules, WriteMode mode) {
    std::vector<std::string> lines;
    lines.reserve(modules.size());
    for (std::size_t k = 0; k < modules.size(); ++k) {
        lines.push_back(composeModuleLine(k, modules[k]));
    }
    std::vector<std::string_view> parts;
    parts.reserve(lines.size() + 1);
    parts.emplace_back(summaryText);
    // These views point into lines, which must stay unchanged and alive until writeFileParts
    // returns.
    parts.insert(parts.end(), lines.begin(), lines.end());
    return writeFileParts(path, parts, reportErrorCaption, mode);
}

}  // namespace vindle
