// SPDX-License-Identifier: MIT
#include "modules/module_details.h"

#include <algorithm>
#include <array>

#include "base/messages.h"

namespace vindle {

namespace {

struct TypeName {
    std::uint8_t type;
    std::string_view name;
};

// exec's node types that a resident module may have.
constexpr std::array<TypeName, 4> typeNames{{
    {1, "Task"},
    {3, "Device"},
    {8, "Resource"},
    {9, "Library"},
}};

}  // namespace

std::string_view moduleTypeName(std::uint8_t type) {
    for (const TypeName& entry : typeNames) {
        if (entry.type == type) return entry.name;
    }
    return "Unknown";
}

std::string composeModuleDetails(const ResidentModule& module) {
    // The ID string is the image's bytes; it is appended as it stands, not passed through printf.
    std::string text = " Version: ";
    text += module.idString;
    text += formatText("\nAddress: %6X\n    Type: ", static_cast<unsigned>(module.address));
    text += moduleTypeName(module.type);
    text += formatText("\n  Priority: %d", static_cast<int>(module.priority));
    return text;
}

Bytes moduleBytes(Bytes image, const ResidentModule& module) {
    const std::size_t start = std::min<std::size_t>(module.startOffset, image.size());
    const std::size_t end = std::clamp<std::size_t>(module.endOffset, start, image.size());
    return image.subspan(start, end - start);
}

std::optional<WriteFailure> writeModuleFile(const std::string& path, Bytes image,
                                            const ResidentModule& module, WriteMode mode) {
    const Bytes bytes = moduleBytes(image, module);
    const std::string_view parts[] = {{reinterpret_cast<const char*>(bytes.data()), bytes.size()}};
    return writeFileParts(path, parts, moduleErrorCaption, mode);
}

}  // namespace vindle
