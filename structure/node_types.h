// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vindle {

// The name of exec's node type (ln_Type) that a resident tag gives its module: every type the
// system defines, from "Unknown" (0) to "Death message" (19), "User" (254) and "Extended" (255).
// An undefined value gives the empty text.
std::string_view nodeTypeName(std::uint8_t type);

// The resident tag's flag bits by name, joined by '|': "COLDSTART", "SINGLETASK", "AFTERDOS",
// "AUTOINIT"; bits the system does not define as "0x08" and so on. Empty for 0.
std::string residentFlagNames(std::uint8_t flags);

}  // namespace vindle
