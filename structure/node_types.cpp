// SPDX-License-Identifier: MIT
#include "structure/node_types.h"

#include <array>
#include <cstdio>

namespace vindle {

namespace {

// exec's node types in the order of their values 0 to 19.
constexpr std::array<std::string_view, 20> nodeTypeNames{
    "Unknown",          "Task",           "Interrupt",     "Device",   "Message port",
    "Message",          "Free message",   "Reply message", "Resource", "Library",
    "Memory",           "Soft interrupt", "Font",          "Process",  "Semaphore",
    "Signal semaphore", "Boot node",      "Kick memory",   "Graphics", "Death message",
};

struct FlagName {
    std::uint8_t bit;
    std::string_view name;
};

// COLDSTART: started by the cold-start scan; SINGLETASK: before multitasking; AFTERDOS: after
// the disk operating system is up; AUTOINIT: the init address points at an init table.
constexpr std::array<FlagName, 4> flagNames{{
    {0x01, "COLDSTART"},
    {0x02, "SINGLETASK"},
    {0x04, "AFTERDOS"},
    {0x80, "AUTOINIT"},
}};

}  // namespace

std::string_view nodeTypeName(std::uint8_t type) {
    if (type < nodeTypeNames.size()) return nodeTypeNames[type];
    if (type == 254) return "User";
    if (type == 255) return "Extended";
    return {};
}

std::string residentFlagNames(std::uint8_t flags) {
    std::string names;
    for (unsigned bit = 1; bit <= 0x80; bit <<= 1) {
        if ((flags & bit) == 0) continue;
        if (!names.empty()) names += '|';
        std::string_view name;
        for (const FlagName& entry : flagNames) {
            if (entry.bit == bit) name = entry.name;
        }
        if (name.empty()) {
            char text[8];
            std::snprintf(text, sizeof text, "0x%02X", bit);
            names += text;
        } else {
            names += name;
        }
    }
    return names;
}

}  // namespace vindle
