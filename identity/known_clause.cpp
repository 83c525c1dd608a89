// SPDX-License-Identifier: MIT
#include "identity/known_clause.h"

#include "base/messages.h"
#include "identity/control_text.h"

namespace vindle {

namespace {

// A DAT's texts are UTF-8 of anyone's making: on a line their control characters are escapes.
std::string lineText(std::string_view text) {
    // The text goes out whole either unchanged or escaped: the first control character ends the
    // loop, and a text that is no valid UTF-8 never enters it.
    bool plain = isValidUtf8(text);
    for (std::size_t k = 0; plain && k < text.size(); ++k) {
        const auto b = static_cast<unsigned char>(text[k]);
        const bool c1 =
            b == 0xC2 && k + 1 < text.size() && static_cast<unsigned char>(text[k + 1]) < 0xA0;
        if (b < 0x20 || b == 0x7F || c1) plain = false;
    }
    return plain ? std::string(text) : escapedControlBytes(text);
}

// The status as the line says it.
std::string_view statusWords(DumpStatus status) {
    switch (status) {
        case DumpStatus::FreeReplacement:
            return "free replacement";
        case DumpStatus::KeyFile:
            return "key file";
        case DumpStatus::BadDump:
            return "bad dump";
        default:
            return dumpStatusName(status);
    }
}

bool isHiHalf(DumpForm form) {
    return form == DumpForm::HiHalf || form == DumpForm::HiHalfSwapped;
}

// "Kickstart 3.1 (40.68) for A1200, verified, 4 lists", or for a DAT's row "kick.rom in NAME,
// listed". The built-in descriptions of dumps that are not good end in their status already.
std::string dumpText(const DumpMatch& match) {
    const KnownDump& dump = *match.dump;
    std::string text = lineText(dump.description);
    if (!dump.list.empty()) text += " in " + lineText(dump.list);
    const std::string_view words = statusWords(dump.status);
    // The mark uses the status name, not the words of the line: a description ending in ",
    // baddump" counts as marked, though the line would say "bad dump". The description itself is
    // tested because text may already end in the DAT's name.
    const std::string mark = ", " + std::string(dumpStatusName(dump.status));
    if (!std::string_view(dump.description).ends_with(mark)) {
        text += ", ";
        text += words;
    }
    if (dump.list.empty()) {
        text += ", " + std::to_string(dump.sources) + (dump.sources == 1 ? " list" : " lists");
    }
    // findByHashes matches by CRC32 only a row that has no SHA-1, so the line says that the
    // evidence is weaker.
    if (match.matchedBy == DumpHash::Crc32) text += ", by its CRC32 alone";
    return text;
}

// Either hash may be missing from a row; the comma is written only when a CRC32 stands before the
// SHA-1.
std::string hashWords(const KnownDump& dump) {
    std::string text;
    if (!dump.crc32.empty()) text += "crc32 " + std::string(dump.crc32);
    if (!dump.sha1.empty())
        text += std::string(text.empty() ? "" : ", ") + "sha1 " + std::string(dump.sha1);
    return text;
}

}  // namespace

// In an overdump the match describes the image at the start, not the whole file, so even a
// verified image does not make the file good.
bool DumpIdentification::knownGood() const {
    return match && isGoodDump(match->dump->status) && content != Content::Overdump;
}

// The result points at rows of the lookup's lists, which must outlive it. Content stays File, and
// the image, stored checksum and exec fields keep their defaults.
DumpIdentification identifyContent(const DumpLookup& lookup, Bytes file, const LookupHints& hints) {
    DumpIdentification found;
    found.fileSize = file.size();
    found.match = lookup.find(file, hints);
    if (found.match) found.otherHalf = lookup.otherHalf(*found.match->dump);
    return found;
}

std::string knownClause(const DumpIdentification& identification) {
    if (identification.match) {
        const DumpMatch& match = *identification.match;
        std::string text = "  [known dump: ";
        switch (identification.content) {
            case DumpIdentification::Content::File:
                text += dumpText(match);
                break;
            case DumpIdentification::Content::PlainImage:
                if (identification.imageCount <= 1) {
                    text += "its plain image: " + dumpText(match);
                    break;
                }
                // Every image of the form that a list knows, in the form's order.
                for (std::size_t k = identification.image; k < identification.imageMatches.size();
                     ++k) {
                    const std::optional<DumpMatch>& image = identification.imageMatches[k];
                    if (!image) continue;
                    // Since image is the first known one, only later matches need a separator:
                    // matches at 1 and 3 give "image 2 of the form: ...; image 4 of the form:
                    // ...".
                    if (k > identification.image) text += "; ";
                    text += "image " + std::to_string(k + 1) + " of the form: " + dumpText(*image);
                }
                // With no entry at that index the loop above wrote nothing, so the match itself is
                // described.
                if (identification.image >= identification.imageMatches.size()) {
                    text += "image " + std::to_string(identification.image + 1) +
                            " of the form: " + dumpText(match);
                }
                break;
            case DumpIdentification::Content::Overdump:
                // The subtraction is unsigned and needs a file larger than the image, as
                // findOverdump ensures: 524290 bytes over an image of 524288 leave "2 bytes more".
                text += "overdump of " + dumpText(match) + ": its first " +
                        sizeText(identification.imageSize) + ", then " +
                        std::to_string(identification.fileSize - identification.imageSize) +
                        " bytes more";
                break;
        }
        // The lookup files only halves by description, so a partner that is no hi half is a lo
        // half.
        if (const KnownDump* other = identification.otherHalf) {
            text += isHiHalf(other->form) ? "; it needs its hi half (" : "; it needs its lo half (";
            text += hashWords(*other) + ")";
        }
        return text + "]";
    }
    if (const StoredChecksumRow* row = identification.stored) {
        return std::string(row->computed ? "  [known by its ROM sum: "
                                         : "  [known by its stored checksum: ") +
               std::string(row->description) + "]";
    }
    if (!identification.execId.empty()) {
        return "  [read from the ROM: " + escapedControlBytes(identification.execId) + "]";
    }
    return {};
}

}  // namespace vindle
