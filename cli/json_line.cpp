// SPDX-License-Identifier: MIT
#include "cli/json_line.h"

#include <cstdio>
#include <nlohmann/json.hpp>

#include "modules/module_details.h"
#include "report/report.h"

namespace vindle::cli {

namespace {

using Json = nlohmann::ordered_json;  // fields in the documented order

std::string hex8(std::uint32_t value) {
    char text[9];
    std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(value));
    return text;
}

Json moduleJson(const ResidentModule& module) {
    return Json{
        {"name", latin1ToUtf8(module.name)},
        {"idString", latin1ToUtf8(module.idString)},
        {"address", module.address},
        {"type", module.type},
        {"typeName", std::string(moduleTypeName(module.type))},
        {"priority", static_cast<int>(module.priority)},
        {"startOffset", module.startOffset},
        {"endOffset", module.endOffset},
    };
}

Json acceptedJson(const AnalysisResult& result) {
    const CatalogueEntry& entry = result.effectiveEntry;
    Json modules = Json::array();
    for (const ResidentModule& module : result.modules)
        modules.push_back(moduleJson(module));
    return Json{
        {"romIndex", result.romIndex},
        {"variantCode", result.variantCode},
        {"release", latin1ToUtf8(entry.versionLabel)},
        {"model", latin1ToUtf8(entry.model)},
        {"year", entry.year},
        {"annotation", latin1ToUtf8(entry.annotation)},
        {"extended", result.image.isExtended},
        {"fileSize", result.image.fileSize()},
        {"storedChecksum", hex8(result.storedChecksum)},
        {"verdict", std::string(verdictWord(result.verdict))},
        {"summary", latin1ToUtf8(result.summaryProper())},
        {"report", latin1ToUtf8(composeReport(result))},
        {"modules", std::move(modules)},
    };
}

}  // namespace

std::string latin1ToUtf8(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size());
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

std::string jsonLine(std::string_view path, const AnalysisOutcome& outcome) {
    // A path is the file system's bytes: it stays as it is when it is UTF-8; bytes that are not
    // become U+FFFD when the line is written, since JSON cannot carry them.
    Json line{{"path", std::string(path)}, {"accepted", outcome.succeeded()}};
    if (outcome.succeeded()) {
        line.update(acceptedJson(outcome.value()));
    } else {
        line["failureText"] = latin1ToUtf8(outcome.failureText());
    }
    return line.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace vindle::cli
