// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace vindle {

// Captions of the message boxes that report a failed write.
inline constexpr std::string_view reportErrorCaption = "Error saving report file";
inline constexpr std::string_view moduleErrorCaption = "Error saving resident module file";

// printf into a std::string; the texts of this program are short, but nothing is cut. The formats
// are checked as the C standard's printf reads them; mingw's "printf" would be its old runtime's,
// which knows no %zu, and its headers name the standard's kind.
#ifdef __MINGW_PRINTF_FORMAT
#define VINDLE_PRINTF_KIND __MINGW_PRINTF_FORMAT
#else
#define VINDLE_PRINTF_KIND printf
#endif
std::string formatText(const char* format, ...) __attribute__((format(VINDLE_PRINTF_KIND, 1, 2)));

// The pieces of the texts that every accepted image gets, appended without a format to parse:
// value in upper-case hexadecimal and in decimal, right-aligned in at least width characters,
// filled with fill (as %0*X or %*X, and %*lld).
void appendHex(std::string& text, std::uint32_t value, int width, char fill = '0');
void appendDecimal(std::string& text, long long value, int width = 0);

// "256 kB", "1 MB": the size of an image, a half or a chip in the words the programs' texts use
// (whole megabytes as MB, else kilobytes, rounded down).
std::string sizeText(std::uint64_t size);

}  // namespace vindle
