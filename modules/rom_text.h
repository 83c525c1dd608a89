// SPDX-License-Identifier: MIT
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>

#include "base/byte_order.h"

namespace vindle {

// A text of at most Capacity bytes held in place, as a module's name and ID string are: copying
// or keeping one never allocates. Reads as a std::string_view; the bytes are the image's own
// (ISO-8859-1 on the Amiga), nothing is converted.
template <std::size_t Capacity>
class RomText {
    static_assert(Capacity <= 255, "the length is kept in one byte");

public:
    static constexpr std::size_t capacity = Capacity;

    // The bytes past the length are never looked at, so a new text leaves them as they are
    // (unsigned char, which may be copied while unset).
    RomText() = default;
    // A longer text is cut at the capacity.
    RomText(std::string_view text) { assign(text.data(), text.size()); }   // NOLINT: a text
    RomText(const char* text) : RomText(std::string_view(text)) {}         // NOLINT: a text
    RomText(const std::string& text) : RomText(std::string_view(text)) {}  // NOLINT: a text

    void assign(const char* text, std::size_t length) {
        length_ = static_cast<std::uint8_t>(std::min(length, Capacity));
        std::memcpy(bytes_, text, length_);
    }
    // The first length bytes of source (at most the capacity). Where source holds enough bytes,
    // a fixed number are copied, more than length, in moves of a size known here.
    void assign(Bytes source, std::size_t length) {
        length_ = static_cast<std::uint8_t>(std::min({length, Capacity, source.size()}));
        if (source.size() >= stored) {
            // Whole 16-byte pieces as vector moves, each written out: a loop of them, or of
            // memcpy calls, is made one block copy again, which the compiler may do with a string
            // move that costs more than the text's check.
            copyPieces(source.data(), std::make_index_sequence<stored / 16>{});
        } else {
            std::memcpy(bytes_, source.data(), length_);
        }
    }

    const char* data() const { return reinterpret_cast<const char*>(bytes_); }
    std::size_t size() const { return length_; }
    bool empty() const { return length_ == 0; }
    const char* begin() const { return data(); }
    const char* end() const { return data() + length_; }
    char operator[](std::size_t i) const { return data()[i]; }

    std::string_view view() const { return {data(), length_}; }
    operator std::string_view() const { return view(); }  // NOLINT: reads as a text
    std::string str() const { return std::string(view()); }

    friend bool operator==(const RomText& a, const RomText& b) { return a.view() == b.view(); }
    friend bool operator==(const RomText& a, std::string_view b) { return a.view() == b; }
    friend bool operator==(const RomText& a, const std::string& b) { return a.view() == b; }
    friend bool operator==(const RomText& a, const char* b) { return a.view() == b; }
    friend std::ostream& operator<<(std::ostream& out, const RomText& text) {
        return out << text.view();
    }

private:
    // Room for the capacity rounded up to 16 bytes.
    static constexpr std::size_t stored = (Capacity + 15) / 16 * 16;

    template <std::size_t... piece>
    void copyPieces(const std::uint8_t* source, std::index_sequence<piece...>) {
#if defined(__GNUC__)
        typedef unsigned char Piece __attribute__((vector_size(16), aligned(1), may_alias));
        ((*reinterpret_cast<Piece*>(bytes_ + 16 * piece) =
              *reinterpret_cast<const Piece*>(source + 16 * piece)),
         ...);
#else
        (std::memcpy(bytes_ + 16 * piece, source + 16 * piece, 16), ...);
#endif
    }
    std::uint8_t length_ = 0;
    unsigned char bytes_[stored];
};

// The length of the NUL-terminated text at textOffset if it looks like a genuine module name or ID
// string: 5 to capacity bytes, only the allowed characters, cut at its first CR or LF and still 5
// long after that; 0 if it does not. The text is never read past the end of the image; one that
// has no NUL before the end is refused.
std::size_t acceptedRomTextLength(Bytes image, std::size_t textOffset, std::size_t capacity,
                                  bool isExtended);

// Copies an accepted text (see acceptedRomTextLength) into field, a RomText or a std::string,
// and says whether it was accepted. On a refusal the field keeps what it held.
template <class Field>
bool checkRomText(Bytes image, std::size_t textOffset, std::size_t capacity, bool isExtended,
                  Field& field) {
    const std::size_t length = acceptedRomTextLength(image, textOffset, capacity, isExtended);
    if (length == 0) return false;
    if constexpr (requires { field.assign(image, length); }) {
        field.assign(image.subspan(textOffset), length);  // a RomText copies whole pieces
    } else {
        field.assign(reinterpret_cast<const char*>(image.data() + textOffset), length);
    }
    return true;
}

}  // namespace vindle
