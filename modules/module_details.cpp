// SPDX-License-Identifier: MIT
#include "modules/module_details.h"

#include <algorithm>

#include "base/messages.h"

namespace vindle {

// Has the labels of idleModuleDetails in the same order and alignment, so the text keeps its
// layout when a module is selected.
std::string composeModuleDetails(const ResidentModule& module) {
    // The ID string is the image's bytes; it is appended as it stands, not passed through printf.
    std::string text = " Version: ";
    text += module.idString;
    // Padded with spaces, not zeros: 0x20000 gives " 20000".
    text += formatText("\nAddress: %6X\n    Type: ", static_cast<unsigned>(module.address));
    text += moduleTypeName(module.type);
    text += formatText("\n  Priority: %d", static_cast<int>(module.priority));
    return text;
}

Bytes moduleBytes(Bytes image, const ResidentModule& module) {
    // The start is limited first, as std::clamp needs its lower bound no higher than its upper
    // one. An end before the start gives no bytes, and one past the image stops at its last byte.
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
