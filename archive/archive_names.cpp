// SPDX-License-Identifier: MIT
#include "archive/archive_names.h"

#include <sys/stat.h>

#include <algorithm>

#include "archive/archive_reader.h"

namespace vindle {

// Recognises archives by name ending or leading bytes, and finds where a path passes from the file
// system into an archive; the name tests share one suffix comparison that folds ASCII letters
// only.
bool endsWithIgnoringCase(std::string_view text, std::string_view ending) {
    if (text.size() < ending.size()) return false;
    return std::equal(ending.begin(), ending.end(), text.end() - ending.size(), [](char e, char t) {
        // Only the text is folded, so an ending must be passed in lower case.
        return e == (t >= 'A' && t <= 'Z' ? static_cast<char>(t - 'A' + 'a') : t);
    });
}

bool startsWithLzxMark(Bytes bytes) {
    return bytes.size() >= lzxMark.size() &&
           std::equal(lzxMark.begin(), lzxMark.end(), bytes.begin());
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
    // Starting at 1 skips the root slash, whose empty leading part would fail stat and end the
    // search.
    for (std::size_t slash = path.find('/', 1); slash != std::string::npos;
         slash = path.find('/', slash + 1)) {
        const std::string leading = path.substr(0, slash);
        if (::stat(leading.c_str(), &status) != 0) return std::nullopt;
        // The outermost file wins: "set.zip/inner.zip/kick.rom" gives "set.zip" and
        // "inner.zip/kick.rom".
        if (S_ISREG(status.st_mode)) return ArchiveMemberPath{leading, path.substr(slash + 1)};
    }
    return std::nullopt;
}

}  // namespace vindle
