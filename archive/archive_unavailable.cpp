// SPDX-License-Identifier: MIT
// The archive reader of a build made without libarchive (the Windows build): archives are still
// known, by their names and by the marks they start with, and refused with a message that says
// why, rather than judged as images they are not.
#include <algorithm>
#include <string>

#include "archive/archive_names.h"
#include "archive/archive_reader.h"

namespace vindle {

namespace {

const char* const unavailable = "archives cannot be read: this build was made without libarchive";

// The first bytes of the archives and compressed files collections use.
bool startsLikeAnArchive(Bytes bytes) {
    constexpr std::string_view marks[] = {
        {"PK\x03\x04", 4}, {"PK\x05\x06", 4}, {"7z\xBC\xAF\x27\x1C", 6}, {"\x1F\x8B", 2},
        {"BZh", 3},        {"\xFD" "7zXZ\0", 6}, {"\x28\xB5\x2F\xFD", 4}};
    for (std::string_view mark : marks) {
        if (bytes.size() >= mark.size() &&
            std::equal(mark.begin(), mark.end(), bytes.begin(),
                       [](char m, std::uint8_t b) { return static_cast<std::uint8_t>(m) == b; })) {
            return true;
        }
    }
    // LhA keeps its method, "-lh5-" and the like, at offset 2; tar its "ustar" at offset 257.
    const auto at = [&](std::size_t offset, std::string_view text) {
        return bytes.size() >= offset + text.size() &&
               std::equal(text.begin(), text.end(), bytes.begin() + offset,
                          [](char t, std::uint8_t b) { return static_cast<std::uint8_t>(t) == b; });
    };
    return at(2, "-lh") || at(2, "-lz") || at(257, "ustar");
}

}  // namespace

ArchiveResult readArchive(const std::string& path, const ArchiveLimits&, const EntryVisitor&) {
    if (hasLzxName(path)) return {ArchiveEnd::Lzx, {}, 0};
    return {ArchiveEnd::CannotOpen, unavailable, 0};
}

ArchiveResult readArchiveMember(const ArchiveMemberPath&, const ArchiveLimits&,
                                std::optional<ArchiveEntry>&) {
    return {ArchiveEnd::CannotOpen, unavailable, 0};
}

ArchiveResult readArchive(Bytes bytes, std::string_view, const ArchiveLimits&,
                          const EntryVisitor&) {
    if (startsWithLzxMark(bytes)) return {ArchiveEnd::Lzx, {}, 0};
    if (startsLikeAnArchive(bytes)) return {ArchiveEnd::CannotOpen, unavailable, 0};
    return {ArchiveEnd::NotAnArchive, {}, 0};
}

}  // namespace vindle
