// SPDX-License-Identifier: MIT
#include "archive/archive_names.h"

#include <sys/stat.h>

#include <algorithm>

#include "archive/archive_reader.h"

namespace vindle {

// Only text is folded, so ending must be given in lower case: "KICK.ZIP" matches ".zip", but
// nothing would match ".ZIP". The folding covers A to Z alone and does not depend on the locale.
bool endsWithIgnoringCase(std::string_view text, std::string_view ending) {
    // Without this, text.end() - ending.size() would point before the start of a shorter text.
    if (text.size() < ending.size()) return false;
    return std::equal(ending.begin(), ending.end(), text.end() - ending.size(), [](char e, char t) {
        return e == (t >= 'A' && t <= 'Z' ? static_cast<char>(t - 'A' + 'a') : t);
    });
}

bool startsWithLzxMark(Bytes bytes) {
    return bytes.size() >= lzxMark.size() &&
           std::equal(lzxMark.begin(), lzxMark.end(), bytes.begin());
}

bool startsLikeAnArchive(Bytes bytes) {
    // Bytes too short to hold the mark count as no match, so a short or empty input is never read
    // past its end. The cast matters where char is signed: "\xBC" would be negative there and
    // never equal the byte 0xBC.
    const auto at = [&](std::size_t offset, std::string_view text) {
        return bytes.size() >= offset + text.size() &&
               std::equal(text.begin(), text.end(), bytes.begin() + offset,
                          [](char t, std::uint8_t b) { return static_cast<std::uint8_t>(t) == b; });
    };
    // The lengths are given because the xz mark ends in a zero byte, which a plain C string would
    // drop. "\xFD" stands apart since the 7 after it would be read as another hex digit.
    constexpr std::string_view marks[] = {
        {"PK\x03\x04", 4}, {"PK\x05\x06", 4}, {"7z\xBC\xAF\x27\x1C", 6}, {"\x1F\x8B", 2},
        {"BZh", 3},        {"\xFD" "7zXZ\0", 6}, {"\x28\xB5\x2F\xFD", 4}};
    if (std::ranges::any_of(marks, [&](std::string_view mark) { return at(0, mark); })) return true;
    // LhA keeps its method, "-lh5-" and the like, at offset 2; tar its "ustar" at offset 257.
    return at(2, "-lh") || at(2, "-lz") || at(257, "ustar");
}

bool hasArchiveName(std::string_view name) {
    return std::ranges::any_of(archiveEndings, [&](std::string_view ending) {
        return endsWithIgnoringCase(name, ending);
    });
}

bool hasLzxName(std::string_view name) {
    return endsWithIgnoringCase(name, lzxEnding);
}

std::optional<ArchiveMemberPath> splitArchiveMemberPath(const std::string& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) == 0) return std::nullopt;
    // Starting at 1 keeps the slash of an absolute path from giving an empty leading part.
    for (std::size_t slash = path.find('/', 1); slash != std::string::npos;
         slash = path.find('/', slash + 1)) {
        const std::string leading = path.substr(0, slash);
        // When a leading part does not exist, no longer one can either.
        if (::stat(leading.c_str(), &status) != 0) return std::nullopt;
        if (S_ISREG(status.st_mode)) return ArchiveMemberPath{leading, path.substr(slash + 1)};
    }
    return std::nullopt;
}

}  // namespace vindle
