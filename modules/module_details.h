// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/byte_order.h"
#include "base/output_file.h"
#include "modules/node_types.h"
#include "modules/resident_modules.h"

namespace vindle {

// The module details box before a module is selected.
inline constexpr std::string_view idleModuleDetails = " Version:\nAddress:\n    Type:\n  Priority:";

// " Version: ...\nAddress: F80000\n    Type: Library\n  Priority: 105"; the ID string as stored.
std::string composeModuleDetails(const ResidentModule& module);

// The module's bytes as they lie in the image: its tag first, up to its end.
Bytes moduleBytes(Bytes image, const ResidentModule& module);

// Writes moduleBytes to path in one write; failures carry the module caption.
std::optional<WriteFailure> writeModuleFile(const std::string& path, Bytes image,
                                            const ResidentModule& module,
                                            WriteMode mode = WriteMode::Replace);

}  // namespace vindle
