// SPDX-License-Identifier: MIT
#include "base/output_file.h"

#include <cstdio>

#include "base/messages.h"

namespace vindle {

std::optional<WriteFailure> writeFileParts(const std::string& path,
                                           std::span<const std::string_view> parts,
                                           std::string_view caption, WriteMode mode) {
    // "x": never replace a file that exists, not even one that appears after a check.
    std::FILE* file = std::fopen(path.c_str(), mode == WriteMode::Replace ? "wb" : "wbx");
    if (file == nullptr) {
        return WriteFailure{std::string(caption),
                            formatText("Can't open this file for write%s", suffixInUse)};
    }
    bool written = true;
    for (std::string_view part : parts) {
        // Each part goes out in full before the next: a disk that fills up leaves the parts
        // written so far, and the failure is reported once.
        if (std::fwrite(part.data(), 1, part.size(), file) != part.size() ||
            std::fflush(file) != 0) {
            written = false;
            break;
        }
    }
    if (std::fclose(file) != 0) written = false;
    if (!written) {
        return WriteFailure{std::string(caption),
                            formatText("Can't write data to%s", suffixDiskErrors)};
    }
    return std::nullopt;
}

}  // namespace vindle
