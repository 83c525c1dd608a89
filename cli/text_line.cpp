// SPDX-License-Identifier: MIT
#include "cli/text_line.h"

#include <algorithm>

#include "cli/terminal_text.h"
#include "report/report.h"

namespace vindle::cli {

namespace {

constexpr std::string_view lineEnd = "\r\n";

// One piece of the line without its trailing blanks (a year without annotation is followed by
// one in the summary), after ", " when something stands before it; nothing when it is empty.
void appendPiece(std::string& text, std::string_view piece) {
    while (!piece.empty() && piece.back() == ' ')
        piece.remove_suffix(1);
    if (piece.empty()) return;
    if (!text.empty()) text += ", ";
    text += piece;
}

}  // namespace

std::string oneLineSummary(const AnalysisResult& result) {
    // The summary's facts, as its four lines give them, the checksum line left out (the verdict
    // stands before it) and the fixed size and year of the custom form taken as they read.
    const CatalogueEntry& entry = result.effectiveEntry;
    std::string text;
    if (result.image.isExtended) {
        appendPiece(text, "Custom Kickstart " + std::string(entry.versionLabel));
        appendPiece(text, "1 MB");
    } else {
        appendPiece(text, "Kickstart " + std::string(entry.versionLabel) + " for Amiga " +
                              std::string(entry.model));
        appendPiece(text, std::to_string(result.image.size / 1024) + " kB");
        appendPiece(text, std::to_string(entry.year) + " " + std::string(entry.annotation));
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
        // Line feeds become blanks, so that every refusal reads like the other verdicts: the word
        // and two blanks before the text.
        const std::string& text = outcome.failureText();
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
