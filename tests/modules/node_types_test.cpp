// SPDX-License-Identifier: MIT
#include "modules/node_types.h"

#include <gtest/gtest.h>

#include <string_view>

namespace vindle {
namespace {

TEST(NodeTypes, EveryTypeTheSystemDefinesHasAName) {
    for (unsigned type = 0; type <= 19; ++type)
        EXPECT_FALSE(nodeTypeName(static_cast<std::uint8_t>(type)).empty()) << type;
    EXPECT_EQ(nodeTypeName(0), "Unknown");
    EXPECT_EQ(nodeTypeName(1), "Task");
    EXPECT_EQ(nodeTypeName(9), "Library");
    EXPECT_EQ(nodeTypeName(13), "Process");
    EXPECT_EQ(nodeTypeName(19), "Death message");
    EXPECT_EQ(nodeTypeName(254), "User");
    EXPECT_EQ(nodeTypeName(255), "Extended");
    EXPECT_EQ(nodeTypeName(20), "");
    EXPECT_EQ(nodeTypeName(253), "");
    EXPECT_EQ(residentFlagNames(0), "");
    EXPECT_EQ(residentFlagNames(0x0C), "AFTERDOS|0x08");
}

// The module details name a type only as the one table does, and only the four types of a
// Kickstart's resident modules; every other value, named in the table or not, is "Unknown".
TEST(NodeTypes, TheModuleDetailsNameTheFourTypesOfTheTable) {
    unsigned named = 0;
    for (unsigned value = 0; value <= 255; ++value) {
        const auto type = static_cast<std::uint8_t>(value);
        const std::string_view inDetails = moduleTypeName(type);
        if (inDetails == "Unknown") continue;
        ++named;
        EXPECT_EQ(inDetails, nodeTypeName(type)) << value;
    }
    EXPECT_EQ(named, 4u);
    EXPECT_EQ(moduleTypeName(1), "Task");
    EXPECT_EQ(moduleTypeName(3), "Device");
    EXPECT_EQ(moduleTypeName(8), "Resource");
    EXPECT_EQ(moduleTypeName(9), "Library");
    EXPECT_EQ(moduleTypeName(13), "Unknown");
    EXPECT_EQ(moduleTypeName(20), "Unknown");
}

}  // namespace
}  // namespace vindle
