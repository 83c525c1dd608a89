// SPDX-License-Identifier: MIT
#include "cli/json_line.h"

#include <cstdint>
#include <cstring>

#include "base/messages.h"
#include "cli/json_writer.h"
#include "cli/terminal_text.h"
#include "modules/module_details.h"
#include "report/report.h"

namespace vindle::cli {

namespace {

std::string hex8(std::uint32_t value) {
    std::string text;
    appendHex(text, value, 8);
    return text;
}

// Two lower-case hexadecimal digits per byte: "6b69636bff" for the bytes of "kick" and 0xFF.
std::string hexBytes(std::string_view bytes) {
    constexpr std::string_view digits = "0123456789abcdef";
    std::string text;
    text.reserve(bytes.size() * 2);
    for (char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        text += digits[b >> 4];
        text += digits[b & 0x0F];
    }
    return text;
}

// Eight bytes at a time: the report of an image is a few kilobytes of ASCII.
bool isAscii(std::string_view bytes) {
    std::uint64_t high = 0;
    std::size_t at = 0;
    for (; bytes.size() - at >= 8; at += 8) {
        std::uint64_t word;
        std::memcpy(&word, bytes.data() + at, sizeof word);
        high |= word;
    }
    for (; at < bytes.size(); ++at)
        high |= static_cast<unsigned char>(bytes[at]);
    return (high & 0x8080808080808080u) == 0;
}

// A member whose value is text of the image (ISO-8859-1), as UTF-8; ASCII is written as it is.
void latin1Member(JsonWriter& json, std::string_view name, std::string_view bytes) {
    if (isAscii(bytes)) {
        json.member(name, bytes);
    } else {
        json.member(name, latin1ToUtf8(bytes));
    }
}

// A text of the image (ISO-8859-1) as a JSON string of UTF-8.
void appendLatin1String(std::string& out, std::string_view bytes) {
    if (appendAsciiString(out, bytes)) return;
    appendJsonString(out, latin1ToUtf8(bytes));
}

// A module's object, composed in one piece: a line holds dozens of them.
void writeModule(JsonWriter& json, const ResidentModule& module, std::string& piece) {
    piece.assign("{\"name\":");
    appendLatin1String(piece, module.name);
    piece += ",\"idString\":";
    appendLatin1String(piece, module.idString);
    piece += ",\"address\":";
    appendDecimal(piece, module.address);
    piece += ",\"type\":";
    appendDecimal(piece, module.type);
    piece += ",\"typeName\":";
    appendJsonString(piece, moduleTypeName(module.type));
    piece += ",\"priority\":";
    appendDecimal(piece, module.priority);
    piece += ",\"startOffset\":";
    appendDecimal(piece, module.startOffset);
    piece += ",\"endOffset\":";
    appendDecimal(piece, module.endOffset);
    piece += '}';
    json.rawValue(piece);
}

// The members of an accepted image, in the documented order.
void writeAccepted(JsonWriter& json, const AnalysisResult& result) {
    const CatalogueEntry& entry = result.effectiveEntry;
    json.member("romIndex", result.romIndex);
    json.member("variantCode", result.variantCode);
    latin1Member(json, "release", entry.versionLabel);
    latin1Member(json, "model", entry.model);
    json.member("year", static_cast<int>(entry.year));
    latin1Member(json, "annotation", entry.annotation);
    json.member("extended", result.image.isExtended);
    json.member("fileSize", result.image.fileSize());
    json.member("storedChecksum", hex8(result.storedChecksum));
    json.member("verdict", verdictWord(result.verdict));
    latin1Member(json, "summary", result.summaryProper());
    latin1Member(json, "report", composeReport(result));
    json.key("modules");
    json.beginArray();
    std::string piece;
    piece.reserve(256);
    for (const ResidentModule& module : result.modules)
        writeModule(json, module, piece);
    json.endArray();
}

}  // namespace

std::string latin1ToUtf8(std::string_view bytes) {
    // Most texts are ASCII, which reads the same in both.
    if (isAscii(bytes)) return std::string(bytes);
    std::string text;
    text.reserve(bytes.size() + bytes.size() / 8);
    for (char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x80) {
            text += c;
        } else {
            text += static_cast<char>(0xC0 | (b >> 6));
            text += static_cast<char>(0x80 | (b & 0x3F));
        }
    }
    return text;
}

void writeOutcomeMembers(JsonWriter& json, std::string_view path, const AnalysisOutcome& outcome) {
    // A path is the file system's bytes: it stays as it is when it is UTF-8; bytes that are not
    // become U+FFFD, since JSON cannot carry them. Two such paths could then read the same, so
    // the exact bytes come beside it, as hexadecimal digits.
    json.member("path", path);
    if (!isValidUtf8(path)) json.member("pathBytes", hexBytes(path));
    json.member("accepted", outcome.succeeded());
    if (outcome.succeeded()) {
        writeAccepted(json, outcome.value());
    } else {
        json.member("failureText", latin1ToUtf8(outcome.shownFailureText()));
    }
}

std::string jsonLine(std::string_view path, const AnalysisOutcome& outcome) {
    std::string line;
    line.reserve(outcome.succeeded() ? 8192 : 256);
    JsonWriter json(line);
    json.beginObject();
    writeOutcomeMembers(json, path, outcome);
    json.endObject();
    return line;
}

}  // namespace vindle::cli
