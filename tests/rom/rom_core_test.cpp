// SPDX-License-Identifier: MIT
// The writing of vindle-rom in process, with the shared writer's seam making one file fail: all
// targets are changed or none.
#include "cli/rom/rom_core.h"

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "base/output_file.h"
#include "tests/support/file_bytes.h"
#include "tests/support/image_builder.h"

namespace vindle::rom {
namespace {

namespace fs = std::filesystem;
using vindle::testing::namesIn;

using testing::writeFile;

// Drives Session::writeProven directly on a pair of files and checks that both targets change or
// neither does. Failures are produced in two ways: FailingCommit takes the place of the commit
// entry in the table that outputFileCalls() returns, or a Prover rejects the files when it is
// asked again. That table is shared by the whole process, so the fixture saves it before a test
// and puts it back afterwards.
ImageBytes readBytes(const fs::path& path) {
    return testing::readFile<ImageBytes>(path);
}

// The shared writer's commit of its new file, failing from the call numbered failFrom (from 1).
struct FailingCommit {
    // The state is static because commit is a static function and has no object to keep it in.
    static inline int calls = 0;
    static inline int failFrom = 0;
    static inline OutputFileCalls original{};
    static int commit(const char* from, const char* to, CommitMode mode) {
        // The call is counted before the comparison: with failFrom 2 the first commit goes through
        // to the real one, and the second and later ones fail with EIO.
        if (++calls >= failFrom) {
            errno = EIO;
            return -1;
        }
        return original.commit(from, to, mode);
    }
};

class RomWriting : public ::testing::Test {
protected:
    void SetUp() override {
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        folder_ = testing::tempPath(std::string("rom-writing-") + info->name());
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        FailingCommit::original = outputFileCalls();
        FailingCommit::calls = 0;
    }
    void TearDown() override {
        // Puts the real calls back even when a test ended before doing so itself.
        outputFileCalls() = FailingCommit::original;
        std::error_code error;
        fs::remove_all(folder_, error);
    }

    std::vector<OutputFile> pair() const {
        // The fill bytes 0x11 and 0x22 differ from each other and from the 0x99 of oldHi, so the
        // contents tell which file ended up where.
        return {{(folder_ / "kick_hi.bin").string(), ImageBytes(0x40000, 0x11)},
                {(folder_ / "kick_lo.bin").string(), ImageBytes(0x40000, 0x22)}};
    }

    fs::path folder_;
    const ImageBytes oldHi = ImageBytes(64, 0x99);
};

Proof provenAlways(std::span<const Bytes>) {
    Proof proof;
    proof.proven = true;
    proof.allGood = true;
    return proof;
}

TEST_F(RomWriting, WhenTheSecondFileCannotBeWrittenTheFirstTargetStaysAsItWas) {
    for (const bool oldFile : {true, false}) {
        SCOPED_TRACE(oldFile ? "over an old hi file" : "no hi file before");
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        if (oldFile) writeFile(folder_ / "kick_hi.bin", oldHi);
        FailingCommit::calls = 0;
        // The hi file is committed before the lo file fails, so the session has to undo a finished
        // step: bring back the old file, or remove the new one where there was none.
        FailingCommit::failFrom = 2;
        outputFileCalls().commit = FailingCommit::commit;
        Session session;
        EXPECT_EQ(session.writeProven(pair(), true, provenAlways, "written"), exitError);
        outputFileCalls() = FailingCommit::original;
        if (oldFile) {
            EXPECT_EQ(namesIn(folder_), std::vector<std::string>{"kick_hi.bin"});
            EXPECT_TRUE(readBytes(folder_ / "kick_hi.bin") == oldHi);
        } else {
            EXPECT_EQ(namesIn(folder_), std::vector<std::string>{});
        }
    }
}

TEST_F(RomWriting, FilesThatDoNotReadBackAsProvedChangeNoTarget) {
    writeFile(folder_ / "kick_hi.bin", oldHi);
    int calls = 0;
    // The bytes in memory prove right; what the disk gives back does not.
    const Prover prove = [&calls](std::span<const Bytes> files) {
        Proof proof = provenAlways(files);
        // True on the first call and false on the second, which is the one made on the bytes read
        // back.
        proof.proven = ++calls == 1;
        proof.why = "changed on the way";
        return proof;
    };
    Session session;
    EXPECT_EQ(session.writeProven(pair(), true, prove, "written"), exitError);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(namesIn(folder_), std::vector<std::string>{"kick_hi.bin"});
    EXPECT_TRUE(readBytes(folder_ / "kick_hi.bin") == oldHi);
}

TEST_F(RomWriting, BothTargetsAreReplacedTogether) {
    writeFile(folder_ / "kick_hi.bin", oldHi);
    Session session;
    EXPECT_EQ(session.writeProven(pair(), true, provenAlways, "written"), exitGood);
    // The list is complete, so a leftover temporary file would fail here.
    EXPECT_EQ(namesIn(folder_), (std::vector<std::string>{"kick_hi.bin", "kick_lo.bin"}));
    EXPECT_TRUE(readBytes(folder_ / "kick_hi.bin") == pair()[0].bytes);
    EXPECT_TRUE(readBytes(folder_ / "kick_lo.bin") == pair()[1].bytes);
}

}  // namespace
}  // namespace vindle::rom
