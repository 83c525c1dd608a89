// SPDX-License-Identifier: MIT
#include "cli/json_line.h"

#include <cstdio>

#include "cli/json_writer.h"
#include "cli/terminal_text.h"
#include "modules/module_details.h"
#include "report/report.h"

namespace vindle::cli {

namespace {

std::string hex8(std::uint32_t value) {
    char text[9];
    std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(value));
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

void writeModule(JsonWriter& json, const ResidentModule& module) {
    json.beginObject();
    json.member("name", latin1ToUtf8(module.name));
    json.member("idString", latin1ToUtf8(module.idString));
    json.member("address", module.address);
    json.member("type", unsigned{module.type});
    json.member("typeName", moduleTypeName(module.type));
    json.member("priority", static_cast<int>(module.priority));
    json.member("startOffset", module.startOffset);
    json.member("endOffset", module.endOffset);
    json.endObject();
}

// The members of an accepted image, in the documented order.
void writeAccepted(JsonWriter& json, const AnalysisResult& result) {
    const CatalogueEntry& entry = result.effectiveEntry;
    json.member("romIndex", result.romIndex);
    json.member("variantCode", result.variantCode);
    json.member("release", latin1ToUtf8(entry.versionLabel));
    json.member("model", latin1ToUtf8(entry.model));
    json.member("year", static_cast<int>(entry.year));
    json.member("annotation", latin1ToUtf8(entry.annotation));
    json.member("extended", result.image.isExtended);
    json.member("fileSize", result.image.fileSize());
    json.member("storedChecksum", hex8(result.storedChecksum));
    json.member("verdict", verdictWord(result.verdict));
    json.member("summary", latin1ToUtf8(result.summaryProper()));
    json.member("report", latin1ToUtf8(composeReport(result)));
    json.key("modules");
    json.beginArray();
    for (const ResidentModule& module : result.modules)
        writeModule(json, module);
    json.endArray();
}

}  // namespace

std::string latin1ToUtf8(std::string_view bytes) {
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
        json.member("failureText", latin1ToUtf8(outcome.failureText()));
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
