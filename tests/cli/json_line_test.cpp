// SPDX-License-Identifier: MIT
// The JSON line is written as it goes, without a tree; its bytes must be those the JSON library
// dumps for the same values as a tree, so that nothing a script reads changes.
#include "cli/json_line.h"

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli/json_writer.h"
#include "cli/terminal_text.h"
#include "modules/module_details.h"
#include "tests/support/image_builder.h"

namespace vindle::cli {
namespace {

using testing::ChecksumFix;
using testing::ImageBuilder;
using Json = nlohmann::ordered_json;

// The line as a tree of the same members, dumped by the library.
std::string treeLine(std::string_view path, const AnalysisOutcome& outcome) {
    Json line{{"path", std::string(path)}};
    // A path that is not UTF-8 also comes as its bytes, two hexadecimal digits each.
    if (!isValidUtf8(path)) {
        std::string hex;
        for (const char c : path) {
            char digits[3];
            std::snprintf(digits, sizeof digits, "%02x", static_cast<unsigned char>(c));
            hex += digits;
        }
        line["pathBytes"] = hex;
    }
    line["accepted"] = outcome.succeeded();
    if (!outcome.succeeded()) {
        line["failureText"] = latin1ToUtf8(outcome.shownFailureText());
        return line.dump(-1, ' ', false, Json::error_handler_t::replace);
    }
    const AnalysisResult& result = outcome.value();
    const CatalogueEntry& entry = result.effectiveEntry;
    Json modules = Json::array();
    for (const ResidentModule& module : result.modules) {
        modules.push_back(Json{
            {"name", latin1ToUtf8(module.name)},
            {"idString", latin1ToUtf8(module.idString)},
            {"address", module.address},
            {"type", module.type},
            {"typeName", std::string(moduleTypeName(module.type))},
            {"priority", static_cast<int>(module.priority)},
            {"startOffset", module.startOffset},
            {"endOffset", module.endOffset},
        });
    }
    char checksum[9];
    std::snprintf(checksum, sizeof checksum, "%08X", static_cast<unsigned>(result.storedChecksum));
    line.update(Json{
        {"romIndex", result.romIndex},
        {"variantCode", result.variantCode},
        {"release", latin1ToUtf8(entry.versionLabel)},
        {"model", latin1ToUtf8(entry.model)},
        {"year", entry.year},
        {"annotation", latin1ToUtf8(entry.annotation)},
        {"extended", result.image.isExtended},
        {"fileSize", result.image.fileSize()},
        {"storedChecksum", std::string(checksum)},
        {"verdict", std::string(verdictWord(result.verdict))},
        {"summary", latin1ToUtf8(result.summaryProper())},
        {"report", latin1ToUtf8(composeReport(result))},
        {"modules", std::move(modules)},
    });
    return line.dump(-1, ' ', false, Json::error_handler_t::replace);
}

TEST(JsonLine, IsTheLibrarysDumpOfTheSameValues) {
    const std::vector<std::vector<std::uint8_t>> images{
        ImageBuilder().modules(43).build(),
        ImageBuilder().modules(43).checksum(ChecksumFix::Wrong).build(),
        ImageBuilder().key({1, 2, 3, 4, 5, 6, 7, 8}).modules(43).build(),
        ImageBuilder().key({0x00, 0x28, 0x00, 0x47, 0x00, 0x28, 0x00, 0x0A}).modules(42).build(),
        ImageBuilder(0x100000)
            .module({.name = "\xABquote\xBB.library", .idString = "quote 1.0 \xA9 2024\r\n"})
            .module()
            .build(),
        std::vector<std::uint8_t>(1000, 'x'),
    };
    // Control characters, quotes, backslashes and bytes that are not UTF-8 in the path.
    const std::vector<std::string> paths{"kick.rom", "a \"b\"\\c\td\x1b[31m.rom",
                                         "caf\xC3\xA9/\xFF\xFE.rom", ""};
    for (const std::vector<std::uint8_t>& image : images) {
        const AnalysisOutcome outcome = analyseImageBytes(image);
        for (const std::string& path : paths) {
            EXPECT_EQ(jsonLine(path, outcome), treeLine(path, outcome)) << path;
        }
    }
}

// Strings are escaped here when they are ASCII and by the library otherwise: every byte value,
// alone and among other text, must come out as the library's dump of the same string.
TEST(JsonWriter, StringsAreTheLibrarysDumpForEveryByte) {
    std::vector<std::string> texts{
        "",         "plain",    "\r\n\r\n",        "a\"b\\c/d\x7F", "\xC3\xA9t\xC3\xA9",
        "\xFF\xFE", "\xE2\x82", "ok \xA9 1993\r\n"};
    for (unsigned b = 0; b <= 0xFF; ++b) {
        texts.push_back(std::string(1, static_cast<char>(b)));
        texts.push_back("ab" + std::string(1, static_cast<char>(b)) + "cd\t");
    }
    for (const std::string& text : texts) {
        std::string out;
        JsonWriter json(out);
        json.value(text);
        EXPECT_EQ(out, Json(text).dump(-1, ' ', false, Json::error_handler_t::replace))
            << ::testing::PrintToString(text);
    }
}

TEST(JsonWriter, SeparatesMembersAndNestedValues) {
    std::string out;
    JsonWriter json(out);
    json.beginObject();
    json.member("a", 1);
    json.key("b");
    json.beginArray();
    json.value(-2);
    json.beginObject();
    json.endObject();
    json.beginArray();
    json.endArray();
    json.value(true);
    json.endArray();
    json.member("c", std::string("x\ny"));
    json.member("d", std::uint64_t{18446744073709551615u});
    json.endObject();
    EXPECT_EQ(out, R"({"a":1,"b":[-2,{},[],true],"c":"x\ny","d":18446744073709551615})");
}

}  // namespace
}  // namespace vindle::cli
