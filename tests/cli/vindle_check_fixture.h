// SPDX-License-Identifier: MIT
// What the end-to-end tests of vindle-check share: the program run in a fresh folder of the test's
// own, with the images most tests use, and the lines the program prints for them.
#pragma once

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sequence/analysis.h"
#include "tests/support/file_bytes.h"
#include "tests/support/image_builder.h"
#include "tests/support/program_run.h"

namespace vindle {

namespace fs = std::filesystem;
using testing::ChecksumFix;
using testing::ImageBuilder;
using testing::ModuleSpec;
using testing::RunResult;

// Runs vindle-check in folder with the arguments; standard output goes to stdoutTo when given.
inline RunResult runCheck(const fs::path& folder, const std::vector<std::string>& arguments,
                   const std::string& stdoutTo = {}, const std::function<void()>& inChild = {}) {
    testing::RunSettings settings;
    settings.stdoutTo = stdoutTo;
    settings.inChild = inChild;
    return testing::runProgram(VINDLE_CHECK_BINARY, folder, arguments, settings);
}

using testing::readFile;
using testing::writeFile;

// A fresh folder for each test, with the images most tests use.
class VindleCheckTest : public ::testing::Test {
protected:
    void SetUp() override {
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "-" + info->name();
        for (char& c : name) {
            if (c == '/') c = '-';
        }
        folder_ = testing::tempPath(name);
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        writeFile(folder_ / "ok.rom", ImageBuilder().modules(43).build());
        writeFile(folder_ / "bad.rom",
                  ImageBuilder().modules(43).checksum(ChecksumFix::Wrong).build());
        writeFile(folder_ / "unknown.rom",
                  ImageBuilder().key({1, 2, 3, 4, 5, 6, 7, 8}).modules(43).build());
        writeFile(folder_ / "short.rom", std::string(1000, 'x'));
        writeFile(folder_ / "corrupt.rom", ImageBuilder().base(0xFC0000).modules(43).build());
        // Row "3.5 (40.71)" carries an annotation; a 1 MB image has the custom summary form.
        writeFile(folder_ / "hack.rom", ImageBuilder()
                                            .key({0x00, 0x28, 0x00, 0x47, 0x00, 0x28, 0x00, 0x0A})
                                            .modules(42)
                                            .build());
        writeFile(folder_ / "custom.rom", ImageBuilder(0x100000).modules(1).build());
        // A file that opening would hang on, where the system has such files.
        if (testing::namedPipesExist()) {
            ASSERT_TRUE(testing::makeNamedPipe(folder_ / "pipe"));
        }
    }

    void TearDown() override {
        std::error_code error;
        fs::remove_all(folder_, error);
    }

    RunResult run(const std::vector<std::string>& arguments, const std::string& stdoutTo = {},
                  const std::function<void()>& inChild = {}) {
        return runCheck(folder_, arguments, stdoutTo, inChild);
    }

    AnalysisResult analysed(const std::string& name) {
        AnalysisOutcome outcome = analyseImage((folder_ / name).string());
        EXPECT_TRUE(outcome.succeeded()) << outcome.failureText();
        return std::move(outcome).value();
    }

    fs::path folder_;
};

inline constexpr const char* okLine =
    "ok.rom: OK  Kickstart 3.1 (40.63) for Amiga 500/600/2000, 512 kB, 1993, 43 resident modules\n";
inline constexpr const char* badLine =
    "bad.rom: BAD  Kickstart 3.1 (40.63) for Amiga 500/600/2000, 512 kB, 1993, 43 resident "
    "modules\n";
// A refused image in which the boot scan finds modules says so after the refusal.
inline constexpr const char* unknownLine =
    "unknown.rom: refused  Unknown Kickstart version (bytes 12-19). Only original Kickstarts are "
    "supported.  [boot scan: 43 resident modules, ROM checksum right]\n";
inline constexpr const char* shortLine =
    "short.rom: refused  Wrong size of file. Only 256/512kB/1MB Kickstarts are supported.\n";

// The default output and the exit status, for the verdicts and for the ways a run can fail.

}  // namespace vindle
