// SPDX-License-Identifier: MIT
#include "modules/node_types.h"

#include <array>
#include <cstdio>

namespace vindle {

namespace {

// One row serves both lookups: type 10 is "Memory" to nodeTypeName but "Unknown" to
// moduleTypeName, as its namedInDetails is left false.
struct NodeType {
    std::uint8_t type;
    std::string_view name;
    bool namedInDetails = false;  // a type a Kickstart's resident modules have
};

// clang-format off
constexpr std::array<NodeType, 22> nodeTypes{{
    {0,   "Unknown"},
    {1,   "Task",             true},
    {2,   "Interrupt"},
    {3,   "Device",           true},
    {4,   "Message port"},
    {5,   "Message"},
    {6,   "Free message"},
    {7,   "Reply message"},
    {8,   "Resource",         true},
    {9,   "Library",          true},
    {10,  "Memory"},
    {11,  "Soft interrupt"},
    {12,  "Font"},
    {13,  "Process"},
    {14,  "Semaphore"},
    {15,  "Signal semaphore"},
    {16,  "Boot node"},
    {17,  "Kick memory"},
    {18,  "Graphics"},
    {19,  "Death message"},
    {254, "User"},
    {255, "Extended"},
}};
// clang-format on

const NodeType* findNodeType(std::uint8_t type) {
    // Searched by value, since a type is not its row's index: 254 is in row 20.
    for (const NodeType& entry : nodeTypes) {
        if (entry.type == type) return &entry;
    }
    // Types 20 to 253 end here.
    return nullptr;
}

// The bit is a mask, not a bit number: 0x80 rather than 7.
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
    const NodeType* entry = findNodeType(type);
    return entry != nullptr ? entry->name : std::string_view();
}

std::string_view moduleTypeName(std::uint8_t type) {
    const NodeType* entry = findNodeType(type);
    // The fallback relies on type 0 staying the first row of nodeTypes; it serves undefined types
    // as well as those not named in the details.
    return entry != nullptr && entry->namedInDetails ? entry->name : nodeTypes.front().name;
}

// Goes from the lowest bit up, so 0x89 gives "COLDSTART|0x08|AUTOINIT".
std::string residentFlagNames(std::uint8_t flags) {
    std::string names;
    // The mask must be wider than the flags: after 0x80 it becomes 0x100 and ends the loop, where
    // eight bits would wrap to 0 and never end it.
    for (unsigned bit = 1; bit <= 0x80; bit <<= 1) {
        if ((flags & bit) == 0) continue;
        if (!names.empty()) names += '|';
        std::string_view name;
        for (const FlagName& entry : flagNames) {
            if (entry.bit == bit) name = entry.name;
        }
        if (name.empty()) {
            // A single bit of a byte takes four characters and the NUL.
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
