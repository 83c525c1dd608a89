// SPDX-License-Identifier: MIT
#include "cli/file_line.h"

#include "cli/structure_text.h"
#include "cli/text_line.h"

namespace vindle::cli {

// Joins separately computed pieces into one line in a fixed order; fileLineOf computes those
// pieces from bytes in memory and passes them here, so both routes share one layout.
std::string fileLine(std::string_view path, const AnalysisOutcome& outcome,
                     std::string_view structureNote, std::string_view hashClause,
                     const FormFinding& finding, std::string_view romKeyOption, bool formHashes,
                     const Identification* identification) {
    std::string line = textLine(path, outcome);
    line += structureNote;
    line += hashClause;
    line += formLineAddition(path, finding, romKeyOption, formHashes);
    if (identification) line += knownClause(*identification);
    return line;
}

std::string fileLineOf(const std::string& path, Bytes file, const KnownLists& lists) {
    const AnalysisOutcome outcome = analyseImageBytes(ImageBytes(file.begin(), file.end()));
    const bool refused = !outcome.succeeded();
    FormFinding finding;
    std::string structureNote;
    // An accepted image skips this block, so its finding stays default-constructed and its
    // structure note empty.
    if (refused) {
        finding = findForm(path, file, {});
        // A refused file of any other size gets no structure clause, though its form is still
        // searched for.
        if (isImageSize(file.size())) structureNote = structureClause(describeStructure(file));
    }
    // The outcome's value is taken only on success; a refused image passes null instead.
    const Identification identification = identify(
        lists, file, nullptr, finding, refused ? nullptr : &outcome.value(), nullptr);
    return fileLine(path, outcome, structureNote, {}, finding, {}, false, &identification);
}

}  // namespace vindle::cli
