// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/outcome.h"

namespace vindle {

// The texts a check ends with when it refuses a file, each made here and nowhere else: the reads
// and writes of files, the analysis, the window and its measures of the information box all take
// them from here. Each is written as an Outcome holds it, without the empty first line that the
// information box puts before most of them (TextStart says which).

// Reading a file.
std::string cannotOpenForReadText();
// A dropped object that the window cannot open as a file.
std::string cannotOpenObjectForReadText();
inline constexpr const char* wrongSizeText =
    "Wrong size of file.\nOnly 256/512kB/1MB Kickstarts are supported.";
inline constexpr const char* outOfMemoryText =
    "Can't allocate memory.\nFree some memory (close programs).";
std::string readFailureText();

// Writing a file.
std::string cannotOpenForWriteText();
std::string writeFailureText();

// The header.
std::string unknownVersionText();
std::string wrongSignatureText();
std::string wrongMarkText();
std::string badChecksumText(std::uint32_t storedChecksum);

// The resident modules.
std::string modulesNotFoundText();
std::string tooShortTagText();
std::string invalidBaseAddressText(std::size_t offset);
std::string tooManyModulesText();
std::string tooManyModulesExtendedText();
std::string missingTagText();
std::string wrongModuleCountText();

// The field of a module's tag that is refused, in the order the scan checks them.
enum class ModuleField {
    StartAddress,
    ContinueScanAddress,
    NameAddress,
    NameString,
    VersionAddress,
    VersionString,
    InitCodeAddress,
};
inline constexpr ModuleField moduleFields[] = {
    ModuleField::StartAddress,   ModuleField::ContinueScanAddress, ModuleField::NameAddress,
    ModuleField::NameString,     ModuleField::VersionAddress,      ModuleField::VersionString,
    ModuleField::InitCodeAddress};
std::string invalidModuleText(ModuleField field, std::size_t offset);

// Every text above that the information box shows, with the line it starts on there, the stored
// checksum and the offset filled in with the values given.
struct FailureText {
    std::string text;
    TextStart start;
};
std::vector<FailureText> informationBoxFailureTexts(std::uint32_t storedChecksum,
                                                    std::size_t offset);

}  // namespace vindle
