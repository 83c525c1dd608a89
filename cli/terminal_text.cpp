// SPDX-License-Identifier: MIT
#include "cli/terminal_text.h"

#include "base/platform/files.h"

namespace vindle::cli {

namespace {

bool inRange(unsigned char byte, unsigned low, unsigned high) {
    return byte >= low && byte <= high;
}

// One character of a name: its bytes, and whether they must be shown escaped: a control character
// (a C1 control is two bytes in UTF-8) or a byte that starts no UTF-8 sequence.
struct NameUnit {
    std::size_t length;
    bool escaped;
};

NameUnit unitAt(std::string_view text, std::size_t at) {
    const auto byte = static_cast<unsigned char>(text[at]);
    if (isC0OrDelete(byte)) return {1, true};
    const std::size_t length = utf8SequenceLength(text, at);
    if (length == 0) return {1, true};
    const bool c1 = byte == 0xC2 && inRange(static_cast<unsigned char>(text[at + 1]), 0x80, 0x9F);
    return {length, c1};
}

}  // namespace

std::string quotedName(std::string_view name) {
    bool needsQuotes = false;
    for (std::size_t at = 0; at < name.size() && !needsQuotes;) {
        const NameUnit unit = unitAt(name, at);
        needsQuotes = unit.escaped;
        at += unit.length;
    }
    if (!needsQuotes) return std::string(name);

    // The whole name in single quotes; each run of escapes in a $'...' of its own, and a single
    // quote as '\''.
    std::string out = "'";
    bool inEscapes = false;
    for (std::size_t at = 0; at < name.size();) {
        const NameUnit unit = unitAt(name, at);
        if (unit.escaped) {
            if (!inEscapes) out += "'$'";
            inEscapes = true;
            for (std::size_t k = 0; k < unit.length; ++k)
                appendByteEscape(out, static_cast<unsigned char>(name[at + k]));
        } else if (name[at] == '\'') {
            out += "'\\''";
            inEscapes = false;
        } else {
            if (inEscapes) out += "''";
            inEscapes = false;
            out += name.substr(at, unit.length);
        }
        at += unit.length;
    }
    out += '\'';
    return out;
}

bool standardOutputIsTerminal() {
    static const bool terminal = platform::isTerminal(platform::standardOutput());
    return terminal;
}

}  // namespace vindle::cli
