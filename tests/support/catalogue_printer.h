// SPDX-License-Identifier: MIT
#pragma once

#include <ostream>

#include "analysis/catalogue.h"

namespace vindle {

// How GoogleTest shows a catalogue entry in a failure message.
inline void PrintTo(const CatalogueEntry& entry, std::ostream* out) {
    *out << "{\"" << entry.versionLabel << "\", \"" << entry.model << "\", " << entry.year << ", \""
         << entry.annotation << "\", " << unsigned{entry.expectedModules} << ", "
         << (entry.noChecksum ? "noChecksum" : "checksum") << "}";
}

}  // namespace vindle
