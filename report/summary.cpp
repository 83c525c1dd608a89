// SPDX-License-Identifier: MIT
#include "report/summary.h"

#include "base/messages.h"

namespace vindle {

// Builds the text that heads a report, choosing the wording by isExtended; the 1 MB form takes
// only the version label from the entry and ignores imageSize. The closing parenthesis after the
// verdict is added here, so verdictText comes without it.
Summary composeSummary(bool isExtended, std::uint32_t imageSize, const CatalogueEntry& entry,
                       std::string_view verdictText, std::size_t moduleCount) {
    std::string text;
    text.reserve(192);
    if (isExtended) {
        // Custom Kickstarts: the catalogue's model and year say nothing about a 1 MB image.
        text += "Custom Kickstart ";
        text += entry.versionLabel;
        text += "\r\nSize: 1 MB\r\nYear: ----\r\n";
    } else {
        text += "Kickstart ";
        text += entry.versionLabel;
        text += " for Amiga ";
        text += entry.model;
        text += "\r\nSize: ";
        // Whole units of 1024 bytes: 524288 gives 512.
        appendDecimal(text, imageSize / 1024);
        text += " kB\r\nYear: ";
        appendDecimal(text, entry.year);
        text += ' ';
        text += entry.annotation;
        text += "\r\n";
    }
    text += "Checksum: ";
    text += verdictText;
    text += ")\r\n";

    Summary summary;
    // Kept on its own as well as at the end of summaryText, so the two copies match.
    summary.modulesLine = composeModulesLine(moduleCount);
    text += summary.modulesLine;
    summary.summaryText = std::move(text);
    return summary;
}

std::string composeModulesLine(std::size_t moduleCount) {
    std::string line(modulesLabelText);
    line += ' ';
    appendDecimal(line, static_cast<long long>(moduleCount));
    // The second CR LF leaves a blank line before the module rows.
    line += "\r\n\r\n";
    return line;
}

}  // namespace vindle
