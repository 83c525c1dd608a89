// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "analysis/catalogue.h"

namespace vindle {

inline constexpr std::string_view modulesLabelText = "Resident modules:";

struct Summary {
    std::string summaryText;  // the four summary lines followed by modulesLine
    std::string modulesLine;  // "Resident modules: 43\r\n\r\n"
};

// The summary proper in the standard form (256 KB and 512 KB) or the custom form (1 MB), and the
// modules line. Every line ends in CR LF.
Summary composeSummary(bool isExtended, std::uint32_t imageSize, const CatalogueEntry& entry,
                       std::string_view verdictText, std::size_t moduleCount);

std::string composeModulesLine(std::size_t moduleCount);

}  // namespace vindle
