// SPDX-License-Identifier: MIT
#include "cli/text_line.h"

#include <algorithm>

#include "cli/terminal_text.h"
#include "report/report.h"

namespace vindle::cli {

namespace {

constexpr std::string_view lineEnd = "\r\n";

bool startsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

// One summary line without its label ("Size: ", "Year: ") and without trailing blanks (the year
// line of an image without annotation ends in a blank). Empty when the line says nothing.
std::string_view summaryValue(std::string_view line) {
    for (std::string_view label : {std::string_view("Size: "), std::string_view("Year: ")}) {
        if (startsWith(line, label)) line.remove_prefix(label.size());
    }
    while (!line.empty() && line.back() == ' ')
        line.remove_suffix(1);
    if (line == "----") return {};  // the custom form of 1 MB images has no year
    return line;
}

}  // namespace

std::string oneLineSummary(const AnalysisResult& result) {
    std::string text;
    std::string_view rest = result.summaryProper();
    while (!rest.empty()) {
        const std::size_t end = rest.find(lineEnd);
        const std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 2);
        if (startsWith(line, "Checksum: ")) continue;
        const std::string_view value = summaryValue(line);
        if (value.empty()) continue;
        if (!text.empty()) text += ", ";
        text += value;
    }
    const std::size_t count = result.modules.size();
    if (!text.empty()) text += ", ";
    text += std::to_string(count) + (count == 1 ? " resident module" : " resident modules");
    return text;
}

std::string textLine(std::string_view path, const AnalysisOutcome& outcome) {
    // One line per file holds whatever the file is called: a name with a line feed or an escape
    // in it is quoted, so it neither splits the line nor reaches the terminal raw.
    std::string line = quotedName(path);
    line += ": ";
    if (outcome.succeeded()) {
        const AnalysisResult& result = outcome.value();
        line += verdictWord(result.verdict);
        line += "  ";
        line += oneLineSummary(result);
    } else {
        // Line feeds become blanks; the leading one of most analysis texts is dropped so that
        // every refusal reads like the other verdicts, the word and two blanks before the text.
        std::string_view text = outcome.failureText();
        if (!text.empty() && text.front() == '\n') text.remove_prefix(1);
        line += "refused  ";
        for (char c : text)
            line += c == '\n' ? ' ' : c;
    }
    return line;
}

std::string terminalReport(const AnalysisResult& result) {
    std::string text;
    std::string_view summary = result.summaryText;
    while (!summary.empty()) {
        const std::size_t end = summary.find(lineEnd);
        text += escapedControlBytes(summary.substr(0, end));
        if (end == std::string_view::npos) break;
        text += lineEnd;
        summary.remove_prefix(end + lineEnd.size());
    }
    for (std::size_t k = 0; k < result.modules.size(); ++k) {
        const std::string line = composeModuleLine(k, result.modules[k]);
        text += escapedControlBytes(std::string_view(line).substr(0, line.size() - lineEnd.size()));
        text += lineEnd;
    }
    return text;
}

}  // namespace vindle::cli
