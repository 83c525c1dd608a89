// SPDX-License-Identifier: MIT
// The archive reader of a build made without libarchive (the Windows build): archives are still
// known, by their names and by the marks they start with, and refused with a message that says
// why, rather than judged as images they are not.
#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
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

// A file of any name is an archive when it starts like one (an archive may have an image's size
// and any name); one that is named as an archive is refused as one unread.
ArchiveResult readArchive(const std::string& path, const ArchiveLimits&, const EntryVisitor&) {
    if (hasArchiveName(path)) return {ArchiveEnd::CannotOpen, unavailable, 0};
    std::array<std::uint8_t, 262> first{};
    // The path is UTF-8 text, on every system.
    std::ifstream in(std::filesystem::path(std::u8string(path.begin(), path.end())),
                     std::ios::binary);
    in.read(reinterpret_cast<char*>(first.data()), first.size());
    const auto length = static_cast<std::size_t>(std::max<std::streamsize>(in.gcount(), 0));
    const Bytes start(first.data(), length);
    if (startsWithLzxMark(start) || hasLzxName(path)) return {ArchiveEnd::Lzx, {}, 0};
    if (startsLikeAnArchive(start)) return {ArchiveEnd::CannotOpen, unavailable, 0};
    return {ArchiveEnd::NotAnArchive, {}, 0};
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
