// SPDX-License-Identifier: MIT
#include "cli/json_writer.h"

#include <charconv>

namespace vindle::cli {

JsonWriter::JsonWriter(std::string& out)
    : out_(out),
      serializer_(std::make_unique<Serializer>(
          std::make_shared<nlohmann::detail::output_string_adapter<char>>(out), ' ',
          nlohmann::detail::error_handler_t::replace)),
      scratch_(std::string()) {}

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
    // Member names are this program's own ASCII words: nothing in them needs escaping.
    out_ += '"';
    out_ += name;
    out_ += "\":";
    afterKey_ = true;
}

void JsonWriter::value(const std::string& text) {
    separate();
    // The one string value is reused, so its storage is allocated once for the whole line.
    scratch_.get_ref<std::string&>().assign(text);
    serializer_->dump(scratch_, false, false, 0);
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
