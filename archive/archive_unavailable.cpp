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

}  // namespace

// A file of any name is an archive when it starts like one (an archive may have an image's size
// and any name); one that is named as an archive is refused as one unread.
ArchiveResult readArchive(const std::string& path, const ArchiveLimits&, const EntryVisitor&) {
    if (hasArchiveName(path)) return {ArchiveEnd::CannotOpen, unavailable, 0};
    std::array<std::uint8_t, archiveMarksLength> first{};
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
