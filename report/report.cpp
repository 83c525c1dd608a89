#include "report/report.h"

#include <vector>

#include "analysis/messages.h"

namespace vindle {

namespace {

constexpr std::size_t nameColumns = 32;

}  // namespace

std::string composeModuleLine(std::size_t k, const ResidentModule& module) {
    std::string line = formatText("%2zu: %6X  ", k + 1, static_cast<unsigned>(module.address));
    // Texts are the image's bytes and are copied as they stand.
    line += module.name;
    if (module.name.size() < nameColumns) line.append(nameColumns - module.name.size(), ' ');
    line += "  ";
    line += module.idString;
    line += "\r\n";
    return line;
}

std::string composeReport(const AnalysisResult& result) {
    std::string report = result.summaryText;
    for (std::size_t k = 0; k < result.modules.size(); ++k) {
        report += composeModuleLine(k, result.modules[k]);
    }
    return report;
}

std::optional<WriteFailure> writeReport(const std::string& path, const AnalysisResult& result,
                                        WriteMode mode) {
    std::vector<std::string> lines;
    lines.reserve(result.modules.size());
    for (std::size_t k = 0; k < result.modules.size(); ++k) {
        lines.push_back(composeModuleLine(k, result.modules[k]));
    }
    std::vector<std::string_view> parts;
    parts.reserve(lines.size() + 1);
    parts.emplace_back(result.summaryText);
    parts.insert(parts.end(), lines.begin(), lines.end());
    return writeFileParts(path, parts, reportErrorCaption, mode);
}

}  // namespace vindle
