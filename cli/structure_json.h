// SPDX-License-Identifier: MIT
#pragma once

#include "structure/rom_structure.h"

namespace vindle::cli {

class JsonWriter;

// The "structure" object: every header field, check, module and finding. Numbers stay integers;
// offsets, addresses and checksums also come as upper-case hexadecimal strings in a member of the
// same name with "Hex" appended ("address": 16252928, "addressHex": "F80000").
void writeStructure(JsonWriter& json, const RomStructure& structure);

}  // namespace vindle::cli
