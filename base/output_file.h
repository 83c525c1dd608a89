// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vindle {

// A failed write as the user is told of it: the message box caption and its text.
struct WriteFailure {
    std::string caption;
    std::string text;
};

// Replace: an existing file is emptied and rewritten (the save dialog has already asked).
// KeepExisting: an existing file is left alone and the write fails as an open failure.
enum class WriteMode { Replace, KeepExisting };

// Creates the file at path and writes the parts in order, each as one write that must complete.
// Creation failure: "Can't open this file for write..."; a failed or short write (or a failed
// close): "Can't write data to...", and what was written so far stays in the file. The file is
// always closed before this returns.
std::optional<WriteFailure> writeFileParts(const std::string& path,
                                           std::span<const std::string_view> parts,
                                           std::string_view caption, WriteMode mode);

}  // namespace vindle
