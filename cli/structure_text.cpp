// SPDX-License-Identifier: MIT
#include "cli/structure_text.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "analysis/kickstart_layout.h"
#include "base/messages.h"
#include "cli/json_line.h"
#include "modules/node_types.h"

namespace vindle::cli {

namespace {

// Turns a scanned image structure into aligned, indented text for people, and into a one-line
// clause. structureText hands a single output string through headerLines, checkTable and
// moduleTable for each ROM in turn, then adds the whole-image sum and the findings, so the order
// of the calls is the order on screen. Tabular parts collect their rows in a Table first, because
// a column's width is known only once the last row is in. Module names, ID strings and the release
// label come from outside the program's own texts and pass through printable before they are
// measured or written.
constexpr std::string_view indent = "  ";

// Six digits are a minimum, not a limit: 0x400 gives "000400", while 0x1F80000 gives seven digits
// and is not cut.
std::string hex6(std::uint32_t value) {
    return formatText("%06X", static_cast<unsigned>(value));
}

std::string hex8(std::uint32_t value) {
    return formatText("%08X", static_cast<unsigned>(value));
}

// A pointer, marked when it leads outside the ROM.
std::string pointer(std::uint32_t address, bool inside) {
    // The blank takes the place of the star, so marked and unmarked pointers have the same width.
    return hex6(address) + (inside ? " " : "*");
}

// An image text for a terminal: ISO-8859-1 as UTF-8, control bytes as escapes, so a text never
// moves the cursor or rings the bell.
std::string printable(std::string_view bytes) {
    std::string text;
    for (char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (b == '\r') {
            text += "\\r";
        } else if (b == '\n') {
            text += "\\n";
        } else if (b == '\t') {
            text += "\\t";
        } else if (b == '\\') {
            // A backslash is doubled so that the four characters \x1B standing in the image read
            // differently from an escaped byte 1B.
            text += "\\\\";
        } else if (b < 0x20 || (b >= 0x7F && b < 0xA0)) {
            // 7F to 9F are control codes in ISO-8859-1 too: 9B, which some terminals take as the
            // start of a sequence, comes out as \x9B, while A0 and above go on to the UTF-8
            // conversion.
            text += formatText("\\x%02X", b);
        } else {
            text += latin1ToUtf8(std::string_view(&c, 1));
        }
    }
    return text;
}

// Characters, not bytes, so that UTF-8 texts line up.
std::size_t width(std::string_view text) {
    // UTF-8 continuation bytes have the form 10xxxxxx and are skipped: C3 A9 is two bytes but
    // counts as one character.
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

// Rows of cells, each column as wide as its widest cell, two blanks between columns; the last
// column is not padded.
class Table {
public:
    void add(std::vector<std::string> row) { rows_.push_back(std::move(row)); }

    void render(std::string& out, std::string_view prefix) const {
        std::vector<std::size_t> widths;
        for (const auto& row : rows_) {
            // Rows may differ in length; the widths grow to the longest one.
            if (widths.size() < row.size()) widths.resize(row.size(), 0);
            for (std::size_t i = 0; i < row.size(); ++i)
                widths[i] = std::max(widths[i], width(row[i]));
        }
        for (const auto& row : rows_) {
            std::string line(prefix);
            for (std::size_t i = 0; i < row.size(); ++i) {
                line += row[i];
                // With a widest cell of 6, a cell of 3 gets 6 - 3 + 2 = 5 blanks. The unsigned
                // subtraction cannot wrap, because the first pass took the maximum over this very
                // cell.
                if (i + 1 < row.size()) line.append(widths[i] - width(row[i]) + 2, ' ');
            }
            // Blanks still end a line when its last cell is empty or is a pointer without a star.
            while (!line.empty() && line.back() == ' ')
                line.pop_back();
            out += line;
            out += '\n';
        }
    }

private:
    std::vector<std::vector<std::string>> rows_;
};

std::string sizeText(std::uint32_t size) {
    return std::to_string(size / 1024) + " KB";
}

void headerLines(std::string& out, const RomHeader& h) {
    out += indent;
    out += "ROM at " + hex6(h.offset) + ", " + sizeText(h.size);
    if (h.baseAddress) {
        out += ", mapped at " + hex6(*h.baseAddress) + " (" + std::to_string(h.baseVotes) + " of " +
               std::to_string(h.baseCandidates) + " match-tag pointers agree)";
    } else {
        out += ", no match word to say where it is mapped";
    }
    out += '\n';
    out += indent;
    out += "initial stack " + hex8(h.signature) + ", reset PC " + hex8(h.resetPc);
    // Inside or outside means something only against a mapped address range, so nothing is said
    // without a base address.
    if (h.baseAddress) out += h.resetPcInside ? " (in this ROM)" : " (outside this ROM)";
    out += ", version " + std::to_string(h.version) + "." + std::to_string(h.revision);
    if (h.catalogueRow) {
        out += ", catalogue row " + std::to_string(*h.catalogueRow);
        if (!h.releaseLabel.empty()) out += " \"" + printable(h.releaseLabel) + "\"";
    } else {
        out += ", in no catalogue row";
    }
    // Three states: no value prints nothing, otherwise the value inside chooses between "a second
    // header" and "no second header".
    if (h.secondHeader) {
        out += *h.secondHeader ? ", a second header at " : ", no second header at ";
        out += hex6(h.offset + secondHeaderOffset);
    }
    out += '\n';
}

void checkTable(std::string& out, const StructureRom& rom) {
    Table table;
    table.add({"", "check", "offset", "found", "a Kickstart has"});
    for (const HeaderCheck& check : rom.checks) {
        table.add({check.passed ? "ok" : "NOK", std::string(check.name), hex6(check.offset),
                   check.value, check.expected});
    }
    table.render(out, indent);
}

void moduleTable(std::string& out, const StructureRom& rom) {
    out += indent;
    const std::size_t count = rom.modules.size();
    out += std::to_string(count) + (count == 1 ? " resident module" : " resident modules");
    if (rom.matchWordsPassedOver > 0) {
        out += " (" + std::to_string(rom.matchWordsPassedOver) + " match word" +
               (rom.matchWordsPassedOver == 1 ? "" : "s") + " passed over)";
    }
    out += count == 0 ? "\n" : ":\n";
    if (count == 0) return;
    Table table;
    table.add({"#", "offset", "address", "end-skip", "ver", "type", "pri", "flags", "init", "name",
               "ID string"});
    // Set as soon as one row carries a star, so that the footnote below the table appears only
    // when there is something to explain.
    bool outside = false;
    for (std::size_t k = 0; k < count; ++k) {
        const StructureModule& m = rom.modules[k];
        // This condition must match the marks set in the row below. An init address of 0 counts as
        // no pointer in both places: it is shown as 000000 without a star and does not call for
        // the footnote.
        outside = outside || !m.endSkipInside || !m.nameInside || !m.idStringInside ||
                  (!m.initInside && m.initAddress != 0);
        const std::string_view typeName = nodeTypeName(m.type);
        const std::string flags = residentFlagNames(m.flags);
        std::string type = std::to_string(m.type);
        // A type without a known name is shown by its number alone.
        if (!typeName.empty()) {
            type += ' ';
            type += typeName;
        }
        // Modules are numbered from 1. A name or ID string that lies outside the ROM has no text
        // to show, so its starred address stands in the cell instead.
        table.add({std::to_string(k + 1), hex6(m.offset), hex6(m.address),
                   pointer(m.endSkip, m.endSkipInside), std::to_string(m.version), std::move(type),
                   std::to_string(m.priority), flags.empty() ? "-" : flags,
                   pointer(m.initAddress, m.initInside || m.initAddress == 0),
                   m.nameInside ? printable(m.name) : pointer(m.nameAddress, false),
                   m.idStringInside ? printable(m.idString) : pointer(m.idStringAddress, false)});
    }
    table.render(out, std::string(indent) + "  ");
    if (outside) {
        out += indent;
        out += "  * outside the ROM\n";
    }
}

}  // namespace

std::string structureText(const RomStructure& structure) {
    std::string out;
    for (const StructureRom& rom : structure.roms) {
        headerLines(out, rom.header);
        checkTable(out, rom);
        moduleTable(out, rom);
    }
    // The outer test asks whether a verdict on the whole image exists, the dereference which one
    // it is; without one the line is left out.
    if (structure.wholeChecksumCorrect) {
        out += indent;
        out += *structure.wholeChecksumCorrect ? "the whole image sums to FFFFFFFF\n"
                                               : "the whole image does not sum to FFFFFFFF\n";
    }
    out += indent;
    if (structure.findings.empty()) {
        out += "findings: none\n";
    } else {
        out += "findings:\n";
        // Unlike the other two tables, this one has no heading row: offset, kind and text follow
        // directly.
        Table table;
        for (const Finding& finding : structure.findings) {
            table.add(
                {hex6(finding.offset), std::string(findingKindName(finding.kind)), finding.text});
        }
        table.render(out, std::string(indent) + "  ");
    }
    out += '\n';
    return out;
}

std::string structureClause(const RomStructure& structure) {
    const std::size_t count = structure.moduleCount();
    // Past this guard there is at least one module and a ROM, so the checksum verdict below refers
    // to something found.
    if (count == 0 || !structure.findsRom()) return {};
    return "  [boot scan: " + std::to_string(count) +
           (count == 1 ? " resident module" : " resident modules") +
           (structure.checksumsCorrect() ? ", ROM checksum right]" : ", ROM checksum wrong]");
}

}  // namespace vindle::cli
