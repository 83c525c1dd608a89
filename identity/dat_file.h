// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <deque>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/outcome.h"
#include "identity/known_dumps.h"

namespace vindle {

// A ROM manager's DAT file in the common XML form: a "datafile" whose "header" has a "name", and
// "game" or "machine" elements holding "rom" elements with name, size, crc, md5, sha1 and an
// optional status ("baddump", "nodump", "good", "verified"). Its roms become rows of a lookup,
// named by the DAT's name for the file and described as coming from the DAT's header name.
class DatFile {
public:
    DatFile() = default;
    DatFile(DatFile&&) = default;
    DatFile& operator=(DatFile&&) = default;
    // A copy's rows would point into the original's texts.
    DatFile(const DatFile&) = delete;
    DatFile& operator=(const DatFile&) = delete;

    std::string_view name() const { return name_; }  // the header's name, or the file's
    std::span<const KnownDump> dumps() const { return dumps_; }
    // roms marked "nodump": the DAT knows no content for them, so they claim nothing.
    std::size_t noDumps() const { return noDumps_; }

private:
    friend Outcome<DatFile> parseDatFile(std::string_view path, std::string_view text);

    std::string name_;
    // The rows' texts. A deque keeps every string where it is as it grows and when the DatFile
    // is moved, so the rows' views stay valid.
    std::deque<std::string> texts_;
    std::vector<KnownDump> dumps_;
    std::size_t noDumps_ = 0;
};

// DAT files larger than this are refused unread: the largest lists are a few megabytes.
inline constexpr std::uint64_t maxDatFileSize = 64u << 20;
// Elements nested deeper than this are refused: a DAT nests four deep.
inline constexpr std::size_t maxDatDepth = 32;

// The DAT's text parsed; path only names it in the failure text, which reads
// "PATH:LINE: what is wrong". A document that is no well-formed XML, declares entities, nests
// too deep, is no datafile, or has a rom whose size or hash is malformed is refused whole.
Outcome<DatFile> parseDatFile(std::string_view path, std::string_view text);

// The file read and parsed; it is refused when it cannot be read or is larger than maxDatFileSize.
Outcome<DatFile> readDatFile(const std::string& path);

}  // namespace vindle
