// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/byte_order.h"
#include "base/image_file.h"

namespace vindle {

// Collections keep their ROMs in archives: zip, 7z, LhA/LZH, tar (plain or compressed with gzip,
// bzip2, xz or zstd), or a single image compressed on its own with gzip or xz. These are read
// through libarchive, entry by entry, in the order the archive holds them. Nothing is ever
// written: every entry is read into memory, within the bounds below, or passed over.

// The names under which such archives are kept (by their ending, case ignored), and the LZX
// archives of the Amiga, which cannot be read here and are only named.
bool hasArchiveName(std::string_view name);
bool hasLzxName(std::string_view name);

struct ArchiveLimits {
    // The most bytes read of one entry: the largest file a form of an image can have. A larger
    // entry is passed over unread.
    std::size_t maxEntryBytes = 0;
    // Which sizes are worth reading: those of an image or of a form.
    std::function<bool(std::uint64_t)> wantsSize;
    // An archive of more entries is read no further.
    std::size_t maxEntries = 65536;
    // Unpacking more than ratio times the archive's own size, once past floor bytes, is taken for
    // a zip bomb: the archive is read no further, whatever its entries claim or hold.
    std::uint64_t maxRatio = 500;
    std::uint64_t ratioFloor = std::uint64_t{64} << 20;
};

enum class EntryKind {
    Candidate,   // of a size worth checking: its bytes are handed over
    OtherSize,   // no image or form has its size: passed over unread (or read only to its limit)
    Encrypted,   // its data (or the archive's index) is encrypted
    Unreadable,  // its data does not unpack (a method that cannot be read, damage)
    TooDeep,     // an archive inside an archive inside an archive: not opened
    Lzx,         // an LZX archive inside the archive: cannot be opened
};

struct ArchiveEntry {
    // The entry's name in the archive, as stored; for an entry of an archive inside the archive,
    // the inner archive's name, a slash, and the entry's name in it.
    std::string name;
    EntryKind kind = EntryKind::Candidate;
    ImageBytes bytes;    // Candidate: the whole entry
    std::string detail;  // Unreadable: what the unpacking said
};

enum class ArchiveEnd {
    Complete,       // every entry was read
    NotAnArchive,   // none of the kinds above: the file is something else
    Lzx,            // an LZX archive: known by its mark, but not readable here
    Encrypted,      // the archive's index is encrypted: no entry can be listed
    Damaged,        // cut short or damaged: the entries before the damage were handed over
    TooManyEntries, // more than maxEntries
    ZipBomb,        // unpacks to more than the ratio allows
    CannotOpen,     // the file cannot be opened or read
};

struct ArchiveResult {
    ArchiveEnd end = ArchiveEnd::Complete;
    std::string detail;       // Damaged, CannotOpen: what libarchive or the system said
    std::size_t entries = 0;  // entries met, folders left out
};

using EntryVisitor = std::function<void(ArchiveEntry&)>;

// Reads the archive at path (or in bytes, named name for a single compressed file) and hands each
// entry that is not a folder to visit, in archive order, one at a time: the bytes of one entry are
// all that is held. An archive inside the archive (by its name) is opened too, from the outer
// archive's stream, never written out; one inside that is not. A single compressed file's entry is
// named after the file without its ending. NotAnArchive comes before any entry is visited.
ArchiveResult readArchive(const std::string& path, const ArchiveLimits& limits,
                          const EntryVisitor& visit);
ArchiveResult readArchive(Bytes bytes, std::string_view name, const ArchiveLimits& limits,
                          const EntryVisitor& visit);

// An entry named as the lines name it, "set.zip/kick.rom": the archive file, and the entry's name
// in it (itself "inner.zip/kick.rom" for an archive inside the archive).
struct ArchiveMemberPath {
    std::string archive;
    std::string entry;
};

// Splits a path that names no file at its first leading part that is a regular file; nothing when
// the path names a file itself or no leading part is one.
std::optional<ArchiveMemberPath> splitArchiveMemberPath(const std::string& path);

// Reads the archive for the one entry of that name: found is the entry as the reader handed it
// over (kind and bytes), or nothing when the archive holds none of that name.
ArchiveResult readArchiveMember(const ArchiveMemberPath& member, const ArchiveLimits& limits,
                                std::optional<ArchiveEntry>& found);

}  // namespace vindle
