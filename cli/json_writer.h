// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace vindle::cli {

// Writes one JSON value as it goes, straight into a string, without building a tree. A line reads
// exactly as the JSON library would dump the same values: compact, UTF-8 kept as it is, bytes that
// are not UTF-8 replaced by U+FFFD. ASCII strings are escaped here, as the library escapes them;
// any other is dumped by the library (appendJsonString).
class JsonWriter {
public:
    explicit JsonWriter(std::string& out);

    void beginObject();
    void endObject();
    void beginArray();
    void endArray();

    // The name of the next member of the object being written.
    void key(std::string_view name);

    void value(std::string_view text);
    void value(const std::string& text) { value(std::string_view(text)); }
    void value(const char* text) { value(std::string_view(text)); }
    void value(bool flag);
    void value(std::int64_t number);
    void value(std::uint64_t number);
    void value(int number) { value(static_cast<std::int64_t>(number)); }
    void value(unsigned number) { value(static_cast<std::uint64_t>(number)); }
    void value(std::nullptr_t);

    // A value already written as JSON, taken as it stands.
    void rawValue(std::string_view json);

    template <class T>
    void member(std::string_view name, const T& v) {
        key(name);
        value(v);
    }

private:
    void separate();

    std::string& out_;
    // One entry per open object or array: whether a value was written in it yet.
    std::vector<char> started_;
    bool afterKey_ = false;
};

// Appends text as a JSON string, escaped as the JSON library escapes it, when it is ASCII; says
// false and appends nothing when it holds any other byte, which only the library may judge.
bool appendAsciiString(std::string& out, std::string_view text);

// Appends text as a JSON string: ASCII here, anything else as the library dumps a string value
// (UTF-8 kept, bytes that are not UTF-8 replaced by U+FFFD).
void appendJsonString(std::string& out, std::string_view text);

}  // namespace vindle::cli
