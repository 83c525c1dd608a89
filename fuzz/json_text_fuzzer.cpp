// SPDX-License-Identifier: MIT
// libFuzzer target: what vindle-check prints of names and texts it does not control. The input is
// a file name and a failure text for a JSON line, and the name and ID string of a module in an
// image the analysis then judges (a CDTV extended ROM, whose row carries no checksum, so that the
// texts alone decide). Every JSON line must be JSON that the library reads back and dumps to the
// very same bytes, and carry the path, its bytes and the texts unchanged. A quoted name must read
// back in a shell as the name, with no control character or broken UTF-8 left in it; an escaped
// text must hold no control byte.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "cli/json_line.h"
#include "cli/terminal_text.h"
#include "fuzz/fuzz_check.h"
#include "tests/support/catalogue_keys.h"
#include "tests/support/image_builder.h"

namespace {

using namespace vindle;
using fuzz::require;
using Json = nlohmann::ordered_json;

bool isControl(unsigned char byte) {
    return byte < 0x20 || byte == 0x7F || (byte >= 0x80 && byte <= 0x9F);
}

// The word a shell reads from a quoted name: '...' literally, $'...' with the C escapes and
// three-digit octal bytes, \c outside quotes as c. Nothing when the text is no such word.
std::optional<std::string> shellWord(std::string_view quoted) {
    enum class Quote { None, Single, Dollar } quote = Quote::None;
    std::string word;
    for (std::size_t at = 0; at < quoted.size(); ++at) {
        const char c = quoted[at];
        switch (quote) {
            case Quote::None:
                if (c == '\'') {
                    quote = Quote::Single;
                } else if (c == '$' && at + 1 < quoted.size() && quoted[at + 1] == '\'') {
                    quote = Quote::Dollar;
                    ++at;
                } else if (c == '\\' && at + 1 < quoted.size()) {
                    word += quoted[++at];
                } else {
                    return std::nullopt;  // a quoted name is quoted all through
                }
                break;
            case Quote::Single:
                if (c == '\'') {
                    quote = Quote::None;
                } else {
                    word += c;
                }
                break;
            case Quote::Dollar: {
                if (c == '\'') {
                    quote = Quote::None;
                    break;
                }
                if (c != '\\' || at + 1 >= quoted.size()) return std::nullopt;
                const char escape = quoted[++at];
                constexpr std::string_view letters = "abtnvfr";
                if (const std::size_t k = letters.find(escape); k != std::string_view::npos) {
                    word += static_cast<char>(0x07 + k);
                } else if (at + 2 < quoted.size() && escape >= '0' && escape <= '3') {
                    unsigned value = 0;
                    for (std::size_t k = 0; k < 3; ++k) {
                        const char digit = quoted[at + k];
                        if (digit < '0' || digit > '7') return std::nullopt;
                        value = value * 8 + static_cast<unsigned>(digit - '0');
                    }
                    word += static_cast<char>(value);
                    at += 2;
                } else {
                    return std::nullopt;
                }
                break;
            }
        }
    }
    if (quote != Quote::None) return std::nullopt;
    return word;
}

void checkQuotedName(std::string_view name) {
    const std::string quoted = cli::quotedName(name);
    require(cli::isValidUtf8(quoted), "a quoted name that is not UTF-8");
    for (std::size_t at = 0; at < quoted.size(); ++at) {
        const auto byte = static_cast<unsigned char>(quoted[at]);
        require(byte >= 0x20 && byte != 0x7F, "a quoted name with a control character");
        // A C1 control is two bytes in UTF-8.
        require(!(byte == 0xC2 && at + 1 < quoted.size() &&
                  static_cast<unsigned char>(quoted[at + 1]) <= 0x9F),
                "a quoted name with a C1 control");
    }
    if (quoted == name) return;
    const std::optional<std::string> word = shellWord(quoted);
    require(word && *word == name, "a quoted name that a shell reads as another name");
}

void checkEscapedText(std::string_view text) {
    const std::string escaped = cli::escapedControlBytes(text);
    require(std::none_of(escaped.begin(), escaped.end(),
                         [](char c) { return isControl(static_cast<unsigned char>(c)); }),
            "an escaped text with a control byte");
    const bool plain = std::none_of(
        text.begin(), text.end(), [](char c) { return isControl(static_cast<unsigned char>(c)); });
    require(plain == (escaped == text), "an escaped text changed without a control byte");
}

std::string hexBytes(std::string_view bytes) {
    constexpr std::string_view digits = "0123456789abcdef";
    std::string text;
    for (char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        text += digits[b >> 4];
        text += digits[b & 0x0F];
    }
    return text;
}

// The line reads back as JSON, dumps to the same bytes, and carries the path.
Json checkLine(std::string_view path, const AnalysisOutcome& outcome) {
    const std::string line = cli::jsonLine(path, outcome);
    require(line.find('\n') == std::string::npos, "a JSON line that is two lines");
    Json parsed = Json::parse(line, nullptr, false);
    require(!parsed.is_discarded() && parsed.is_object(), "a JSON line that is no JSON object");
    require(parsed.dump(-1, ' ', false, Json::error_handler_t::replace) == line,
            "a JSON line that the library dumps otherwise");
    if (cli::isValidUtf8(path)) {
        require(parsed["path"] == std::string(path) && !parsed.contains("pathBytes"),
                "a UTF-8 path not carried as it is");
    } else {
        require(parsed["pathBytes"] == hexBytes(path), "a path's bytes not carried");
    }
    require(parsed["accepted"] == outcome.succeeded(), "the line says another verdict");
    return parsed;
}

// A CDTV extended ROM (its row carries no checksum) whose first module's texts are replaced.
struct TextImage {
    std::vector<std::uint8_t> bytes;
    std::size_t nameOffset = 0;
    std::size_t idStringOffset = 0;
};

constexpr unsigned cdtvRow = cdtvExtended1_0_34_1001;
constexpr std::size_t nameRoom = 32;      // up to 31 bytes and the NUL
constexpr std::size_t idStringRoom = 69;  // up to 68 bytes and the NUL

const TextImage& textImage() {
    static const TextImage made = [] {
        testing::ImageBuilder builder(imageSize256K);
        builder.key(testing::catalogueKeys[cdtvRow]);
        builder.module({.name = std::string(nameRoom - 1, 'n'),
                        .idString = std::string(idStringRoom - 1, 'i')});
        builder.modules(catalogueEntry(cdtvRow).expectedModules - 1);
        TextImage image;
        image.bytes = builder.build();
        const std::size_t tag = builder.moduleOffsets().front();
        const std::uint32_t base = be32(image.bytes, tag + 2) - static_cast<std::uint32_t>(tag);
        image.nameOffset = be32(image.bytes, tag + 14) - base;
        image.idStringOffset = be32(image.bytes, tag + 18) - base;
        return image;
    }();
    return made;
}

void putText(ImageBytes& image, std::size_t offset, std::size_t room, std::string_view text) {
    const std::size_t length = std::min(text.size(), room - 1);
    std::memcpy(image.data() + offset, text.data(), length);
    std::memset(image.data() + offset + length, 0, room - length);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    checkQuotedName(input);
    checkEscapedText(input);

    const std::string utf8 = cli::latin1ToUtf8(input);
    require(cli::isValidUtf8(utf8), "ISO-8859-1 text not made UTF-8");
    require(
        utf8.size() == size + static_cast<std::size_t>(std::count_if(
                                  input.begin(), input.end(),
                                  [](char c) { return static_cast<unsigned char>(c) >= 0x80; })),
        "ISO-8859-1 text of another length");

    const Json refused = checkLine(input, AnalysisOutcome::failure(std::string(input)));
    require(refused["failureText"] == utf8, "a failure text not carried");

    const TextImage& text = textImage();
    static ImageBytes image;
    image.assign(text.bytes.begin(), text.bytes.end());
    putText(image, text.nameOffset, nameRoom, input);
    putText(image, text.idStringOffset, idStringRoom, input.substr(std::min(size, nameRoom - 1)));
    ImageAnalysis analysis = analyseImageKeeping(std::move(image));
    // The block stays with the static image for the next input.
    if (analysis.refusedBytes) image = std::move(*analysis.refusedBytes);
    AnalysisOutcome& outcome = analysis.outcome;
    fuzz::checkOutcome(outcome);
    const Json line = checkLine("kick.rom", outcome);
    if (outcome.succeeded()) {
        const ResidentModule& first = outcome.value().modules.front();
        require(line["modules"][0]["name"] == cli::latin1ToUtf8(first.name) &&
                    line["modules"][0]["idString"] == cli::latin1ToUtf8(first.idString),
                "a module's texts not carried");
        image = std::move(outcome.value().image.buffer);
    }
    return 0;
}
