// SPDX-License-Identifier: MIT
#include "cli/system_text.h"

#include <cerrno>

#include <gtest/gtest.h>

namespace vindle::cli {
namespace {

TEST(SystemText, AFailedWriteReadsOnOneLineWithTheSystemsReason) {
    EXPECT_EQ(systemReason(EROFS), "read-only file system");
    EXPECT_EQ(systemReason(ENOSPC), "no space left on device");
    const WriteFailure failure{"Error saving report file",
                               "Can't open this file for write.\nMaybe its used by other program.",
                               EROFS};
    EXPECT_EQ(writeFailureText(failure),
              "Can't open this file for write. Maybe its used by other program. (read-only file "
              "system)");
    // A failure the system gave no reason for (a test's stand-in call) has none added.
    EXPECT_EQ(writeFailureText({"caption", "Can't write data to\nthis file.", 0}),
              "Can't write data to this file.");
}

}  // namespace
}  // namespace vindle::cli
