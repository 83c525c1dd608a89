// SPDX-License-Identifier: MIT
#include "report/summary.h"

#include "base/messages.h"

namespace vindle {

Summary composeSummary(bool isExtended, std::uint32_t imageSize, const CatalogueEntry& entry,
                       std::string_view verdictText, std::size_t moduleCount) {
    std::string text;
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
        text += formatText("\r\nSize: %u kB\r\nYear: %d ", static_cast<unsigned>(imageSize / 1024),
                           static_cast<int>(entry.year));
        text += entry.annotation;
        text += "\r\n";
    }
    text += "Checksum: ";
    text += verdictText;
    text += ")\r\n";

    Summary summary;
    summary.modulesLine = composeModulesLine(moduleCount);
    summary.summaryText = std::move(text) + summary.modulesLine;
    return summary;
}

std::string composeModulesLine(std::size_t moduleCount) {
    const std::string label(modulesLabelText);
    return formatText("%s %zu\r\n\r\n", label.c_str(), moduleCount);
}

}  // namespace vindle
