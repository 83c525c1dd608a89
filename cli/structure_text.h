// SPDX-License-Identifier: MIT
#pragma once

#include <string>

#include "structure/rom_structure.h"

namespace vindle::cli {

// The structure for people, after a file's line: for each ROM its header, its header checks (each
// with its offset, what was found and what a Kickstart has there) and its module table, then the
// findings. Columns are aligned; every line is indented by two blanks and ends in a line feed, and
// a blank line closes the whole.
std::string structureText(const RomStructure& structure);

// The clause a refused line gets when the boot scan finds resident modules, so that a working ROM
// that is not in the catalogue stands apart from a broken file:
// "  [boot scan: 43 resident modules, ROM checksum right]". Empty without modules, and empty when
// the scan finds no ROM (RomStructure::findsRom): a match word in noise is no module.
std::string structureClause(const RomStructure& structure);

}  // namespace vindle::cli
