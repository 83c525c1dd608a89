// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "base/byte_order.h"

namespace vindle {

// How archives are known before they are opened: by the endings of their names and, for LZX, by
// the mark they start with. The reader and a build without it know them alike.
inline constexpr std::array<std::string_view, 15> archiveEndings{
    ".zip", ".7z",  ".lha",     ".lzh",     ".tar",    ".tgz",     ".tbz",   ".tbz2",
    ".txz", ".tzst", ".gz",     ".bz2",     ".xz",     ".zst",     ".lzma"};
// Endings of a single compressed file: what is left without them names its one entry.
inline constexpr std::array<std::string_view, 5> compressionEndings{".gz", ".bz2", ".xz", ".zst",
                                                                    ".lzma"};
inline constexpr std::string_view lzxEnding = ".lzx";
// An LZX archive starts with these three letters.
inline constexpr std::string_view lzxMark = "LZX";

bool endsWithIgnoringCase(std::string_view text, std::string_view ending);
bool startsWithLzxMark(Bytes bytes);
// Whether the bytes start as the archives and compressed files collections use do (zip, 7z,
// gzip, bzip2, xz, zstd, LhA, tar): how a file of any name is known as an archive where it cannot
// be opened as one. The first archiveMarksLength bytes are enough (tar's "ustar" ends there).
inline constexpr std::size_t archiveMarksLength = 262;
bool startsLikeAnArchive(Bytes bytes);

}  // namespace vindle
