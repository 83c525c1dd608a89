// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/byte_order.h"

namespace vindle::testing {

// The kinds of archive collections keep, made in memory by libarchive's writer from builder
// images (no archive of a real ROM is committed). LhA, which libarchive only reads, is written
// here by hand, its entries stored unpacked.
enum class ArchiveKind { Zip, SevenZip, Lha, Tar, TarGzip, TarBzip2, TarXz, TarZstd, Gzip, Xz };

struct ArchiveMember {
    std::string name;
    std::string bytes;
    bool encrypted = false;  // zip only: traditional PKWARE encryption with a passphrase
};

std::string asString(Bytes bytes);

// The archive's bytes. A Gzip or Xz file holds the first member alone.
std::string makeArchive(ArchiveKind kind, const std::vector<ArchiveMember>& members);

// How each kind is usually named: ".zip", ".tar.gz", ".rom.gz" ...
std::string_view archiveEnding(ArchiveKind kind);
std::string_view archiveKindName(ArchiveKind kind);

}  // namespace vindle::testing
