// SPDX-License-Identifier: MIT
#include "archive/archive_library.h"

#include <gtest/gtest.h>

#include <string>

namespace vindle {
namespace {

const std::string refusalStart = "archives cannot be read: libarchive could not be loaded (";

TEST(ArchiveLibrary, LibarchiveIsLoadedOnceForEveryReader) {
    const ArchiveLibraryLoad& loaded = archiveLibrary();
    ASSERT_TRUE(loaded.library) << loaded.refusal;
    EXPECT_EQ(loaded.refusal, "");
    EXPECT_EQ(&archiveLibrary(), &loaded);
}

// A library that cannot be loaded, or one of the name that lacks a function the reader calls (an
// older libarchive, another library), refuses archives with what the loader said, never handing
// over a table with a hole in it.
TEST(ArchiveLibrary, ALibraryThatCannotServeRefusesArchivesSayingWhy) {
    struct Case {
        const char* name;
        std::string said;
    };
    const Case cases[] = {
        {"libvindle-no-such-library.so.0", "libvindle-no-such-library.so.0"},
        {"libc.so.6", "archive_read_new"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ArchiveLibraryLoad loaded = loadArchiveLibrary(c.name);
        EXPECT_FALSE(loaded.library);
        EXPECT_EQ(loaded.refusal.rfind(refusalStart, 0), 0u) << loaded.refusal;
        EXPECT_NE(loaded.refusal.find(c.said), std::string::npos) << loaded.refusal;
        EXPECT_EQ(loaded.refusal.back(), ')');
    }
}

}  // namespace
}  // namespace vindle
