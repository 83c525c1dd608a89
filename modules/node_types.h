// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vindle {

// The names of exec's node types (ln_Type), the one table of them that every part of the system
// reads: every type the system defines, from "Unknown" (0) to "Death message" (19), "User" (254)
// and "Extended" (255). An undefined value gives the empty text.
std::string_view nodeTypeName(std::uint8_t type);

// The name the module details give a module's type: only the four types a resident module has
// in a Kickstart ("Task", "Device", "Resource", "Library") are named there; any other type is
// "Unknown".
std::string_view moduleTypeName(std::uint8_t type);

// The resident tag's flag bits by name, joined by '|': "COLDSTART", "SINGLETASK", "AFTERDOS",
// "AUTOINIT"; bits the system does not define as "0x08" and so on. Empty for 0.
std::string residentFlagNames(std::uint8_t flags);

}  // namespace vindle
