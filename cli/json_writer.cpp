// SPDX-License-Identifier: MIT
#include "cli/json_writer.h"

#include <bit>
#include <charconv>
#include <cstring>

#include "base/vector_clones.h"

namespace vindle::cli {

namespace {

// A byte that stands as it is inside a JSON string of ASCII.
bool isPlain(unsigned char b) {
    return b >= 0x20 && b < 0x80 && b != '"' && b != '\\';
}

#if VINDLE_WORD_VECTORS
// How many of the 16 bytes at at are plain, counted from the first (16: all of them).
std::size_t plainRun(const char* at) {
    typedef std::uint8_t Chunk __attribute__((vector_size(16)));
    typedef std::int8_t Mask __attribute__((vector_size(16)));
    Chunk bytes;
    std::memcpy(&bytes, at, sizeof bytes);
    const Chunk offset = bytes - static_cast<std::uint8_t>(0x20);
    const Mask special =
        (offset >= static_cast<std::uint8_t>(0x60)) | (bytes == '"') | (bytes == '\\');
    std::uint64_t halves[2];
    std::memcpy(halves, &special, sizeof halves);
    if (halves[0] != 0) return static_cast<std::size_t>(std::countr_zero(halves[0])) / 8;
    if (halves[1] != 0) return 8 + static_cast<std::size_t>(std::countr_zero(halves[1])) / 8;
    return 16;
}
#endif

}  // namespace

JsonWriter::JsonWriter(std::string& out) : out_(out) {
    started_.reserve(16);
}

void JsonWriter::separate() {
    if (afterKey_) {
        afterKey_ = false;
        return;
    }
    if (started_.empty()) return;
    if (started_.back()) out_ += ',';
    started_.back() = true;
}

void JsonWriter::beginObject() {
    separate();
    out_ += '{';
    started_.push_back(false);
}

void JsonWriter::endObject() {
    out_ += '}';
    started_.pop_back();
}

void JsonWriter::beginArray() {
    separate();
    out_ += '[';
    started_.push_back(false);
}

void JsonWriter::endArray() {
    out_ += ']';
    started_.pop_back();
}

void JsonWriter::key(std::string_view name) {
    separate();
    // Member names are this program's own ASCII words: nothing in them needs escaping. A short
    // one goes out in one append, quotes and colon included.
    char quoted[64];
    if (name.size() + 3 <= sizeof quoted) {
        quoted[0] = '"';
        std::memcpy(quoted + 1, name.data(), name.size());
        quoted[name.size() + 1] = '"';
        quoted[name.size() + 2] = ':';
        out_.append(quoted, name.size() + 3);
    } else {
        out_ += '"';
        out_ += name;
        out_ += "\":";
    }
    afterKey_ = true;
}

void JsonWriter::value(std::string_view text) {
    separate();
    appendJsonString(out_, text);
}

void appendJsonString(std::string& out, std::string_view text) {
    if (appendAsciiString(out, text)) return;
    // Texts beyond ASCII are few (a name in ISO-8859-1, a path): the library judges them.
    out += nlohmann::json(std::string(text))
               .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void JsonWriter::rawValue(std::string_view json) {
    separate();
    out_ += json;
}

bool appendAsciiString(std::string& out, std::string_view text) {
    // The library's escapes: the short forms, \u00xx (lower-case) for the other control bytes,
    // everything else as it stands (DEL included).
    constexpr std::string_view hexDigits = "0123456789abcdef";
    const std::size_t start = out.size();
    out += '"';
    std::size_t plainFrom = 0;
    for (std::size_t i = 0; i < text.size();) {
#if VINDLE_WORD_VECTORS
        if (text.size() - i >= 16) {
            const std::size_t run = plainRun(text.data() + i);
            i += run;
            if (run == 16) continue;
        }
        if (i == text.size()) break;
#endif
        const auto b = static_cast<unsigned char>(text[i]);
        if (isPlain(b)) {
            ++i;
            continue;
        }
        if (b >= 0x80) {
            out.resize(start);
            return false;
        }
        out.append(text, plainFrom, i - plainFrom);
        plainFrom = ++i;
        switch (b) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\f':
                out += "\\f";
                break;
            case '\r':
                out += "\\r";
                break;
            default:
                out += "\\u00";
                out += hexDigits[b >> 4];
                out += hexDigits[b & 0x0F];
        }
    }
    out.append(text, plainFrom, text.size() - plainFrom);
    out += '"';
    return true;
}

void JsonWriter::value(bool flag) {
    separate();
    out_ += flag ? "true" : "false";
}

void JsonWriter::value(std::nullptr_t) {
    separate();
    out_ += "null";
}

void JsonWriter::value(std::int64_t number) {
    separate();
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
    out_.append(digits, end);
}

void JsonWriter::value(std::uint64_t number) {
    separate();
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
    out_.append(digits, end);
}

}  // namespace vindle::cli
