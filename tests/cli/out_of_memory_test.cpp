// SPDX-License-Identifier: MIT
// vindle-check when memory runs out: whichever allocation fails first, the run ends with a message
// and status 2 (or refuses the image whose block could not be had, as the window does), never with
// an abort, and the file it was asked to write is either untouched or whole.
//
// This program replaces the global operator new so that a test can make every allocation from the
// n-th on fail; each run happens in a child process.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <new>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli/check_main.h"
#include "report/report.h"
#include "sequence/analysis.h"
#include "tests/support/file_bytes.h"
#include "tests/support/image_builder.h"

namespace {

// Allocations still allowed; negative: no limit. Counts down in every thread.
std::atomic<long> allocationsLeft{-1};
std::atomic<long> allocationsMade{0};

}  // namespace

// The blocks come from malloc and go back to free, which the compiler cannot see through.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size) {
    allocationsMade.fetch_add(1, std::memory_order_relaxed);
    if (allocationsLeft.load(std::memory_order_relaxed) >= 0 &&
        allocationsLeft.fetch_sub(1, std::memory_order_relaxed) <= 0) {
        throw std::bad_alloc();
    }
    if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
    throw std::bad_alloc();
}

// Image blocks are allocated at a cache line's start; they count, and fail, like any other.
void* operator new(std::size_t size, std::align_val_t alignment) {
    allocationsMade.fetch_add(1, std::memory_order_relaxed);
    if (allocationsLeft.load(std::memory_order_relaxed) >= 0 &&
        allocationsLeft.fetch_sub(1, std::memory_order_relaxed) <= 0) {
        throw std::bad_alloc();
    }
    const auto step = static_cast<std::size_t>(alignment);
    if (void* block = std::aligned_alloc(step, (size + step - 1) / step * step)) return block;
    throw std::bad_alloc();
}

void operator delete(void* block, std::align_val_t) noexcept {
    std::free(block);
}

void operator delete(void* block, std::size_t, std::align_val_t) noexcept {
    std::free(block);
}

void operator delete(void* block) noexcept {
    std::free(block);
}

void operator delete(void* block, std::size_t) noexcept {
    std::free(block);
}

namespace vindle {
namespace {

namespace fs = std::filesystem;
using vindle::testing::namesIn;

using testing::readFile;
using testing::writeFile;

constexpr int exceptionLeftMain = 97;

struct ChildRun {
    bool exited = false;  // false: killed by a signal (an abort); an exception leaving main
                          // exits with exceptionLeftMain
    int status = -1;
    std::string out;
    std::string err;
    long allocations = 0;
};

// vindle-check's main in a child, in folder, with allocations from number failAt on failing
// (negative: none fail).
ChildRun runChild(const fs::path& folder, std::vector<std::string> arguments, long failAt) {
    const fs::path countPath = folder / ".count";
    const pid_t child = ::fork();
    if (child == 0) {
        const int outFd = ::open((folder / ".out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int errFd = ::open((folder / ".err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (outFd < 0 || errFd < 0 || ::chdir(folder.c_str()) != 0) ::_exit(127);
        ::dup2(outFd, STDOUT_FILENO);
        ::dup2(errFd, STDERR_FILENO);
        arguments.insert(arguments.begin(), "vindle-check");
        std::vector<char*> argv;
        for (std::string& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        allocationsMade = 0;
        allocationsLeft = failAt;
        // An exception must not leave the program's main: here it would go on into the test
        // framework in the child.
        int status = exceptionLeftMain;
        try {
            status = cli::checkMain(static_cast<int>(argv.size() - 1), argv.data());
        } catch (...) {
        }
        const std::string count = std::to_string(allocationsMade.load());
        const int countFd = ::open(countPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        [[maybe_unused]] const ssize_t written = ::write(countFd, count.data(), count.size());
        ::_exit(status);
    }
    int wait = 0;
    ::waitpid(child, &wait, 0);
    ChildRun run;
    run.exited = WIFEXITED(wait) && WEXITSTATUS(wait) != exceptionLeftMain;
    run.status = run.exited ? WEXITSTATUS(wait) : -1;
    run.out = readFile(folder / ".out");
    run.err = readFile(folder / ".err");
    const std::string count = readFile(countPath);
    run.allocations = count.empty() ? 0 : std::stol(count);
    fs::remove(folder / ".out");
    fs::remove(folder / ".err");
    fs::remove(countPath);
    return run;
}

class OutOfMemory : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = testing::tempPath("out-of-memory");
        fs::remove_all(folder_);
        fs::create_directories(folder_ / "roms");
        writeFile(folder_ / "ok.rom", testing::ImageBuilder().modules(43).build());
        writeFile(folder_ / "roms" / "a.rom", testing::ImageBuilder().modules(43).build());
        writeFile(folder_ / "roms" / "b.rom",
                  testing::ImageBuilder().key({1, 2, 3, 4, 5, 6, 7, 8}).modules(43).build());
        writeFile(folder_ / "roms" / "c.rom", testing::ImageBuilder(0x100000).modules(3).build());
    }
    void TearDown() override {
        std::error_code error;
        fs::remove_all(folder_, error);
    }

    // Runs the arguments with the first, second, ... allocation failing, up to one past the last
    // allocation a whole run makes; prepare runs before each run, check sees every run.
    template <class Check>
    void everyFailurePoint(
        const std::vector<std::string>& arguments, Check check,
        const std::function<void()>& prepare = [] {}) {
        prepare();
        const ChildRun whole = runChild(folder_, arguments, -1);
        ASSERT_TRUE(whole.exited);
        ASSERT_GT(whole.allocations, 0);
        for (long failAt = 0; failAt <= whole.allocations; ++failAt) {
            SCOPED_TRACE("allocation " + std::to_string(failAt) + " of " +
                         std::to_string(whole.allocations) + " fails");
            prepare();
            const ChildRun run = runChild(folder_, arguments, failAt);
            ASSERT_TRUE(run.exited) << run.err;
            check(run, whole);
            if (::testing::Test::HasFailure()) return;
        }
    }

    fs::path folder_;
};

const std::string outOfMemory = "vindle-check: out of memory\n";
const std::string memoryText = "Can't allocate memory";

TEST_F(OutOfMemory, ARunEndsWithAMessageAndStatus2) {
#ifdef VINDLE_TESTS_EMULATED
    GTEST_SKIP() << "a child for every allocation is too slow under an emulator";
#endif
    for (const char* mode : {"-j", "--json", "--report"}) {
        SCOPED_TRACE(mode);
        // "-j 1": the allocations come in the same order in every run.
        std::vector<std::string> arguments{"-r", "-j", "1", "roms", "ok.rom"};
        if (std::string(mode) != "-j") arguments.insert(arguments.begin(), mode);
        everyFailurePoint(arguments, [](const ChildRun& run, const ChildRun& whole) {
            if (run.status == 2) {
                // The message comes last; what was printed before is what the full run printed
                // first, in whole lines.
                ASSERT_GE(run.err.size(), outOfMemory.size());
                const std::size_t before = run.err.size() - outOfMemory.size();
                EXPECT_EQ(run.err.substr(before), outOfMemory);
                EXPECT_EQ(whole.err.substr(0, before), run.err.substr(0, before));
                EXPECT_EQ(whole.out.substr(0, run.out.size()), run.out);
                EXPECT_TRUE(run.out.empty() || run.out.back() == '\n');
            } else if (run.status == 1 &&
                       (run.out + run.err).find(memoryText) != std::string::npos) {
                // The image's own block: that image is refused, as the window refuses it.
            } else {
                EXPECT_EQ(run.status, whole.status);
                EXPECT_EQ(run.out, whole.out);
                EXPECT_EQ(run.err, whole.err);
            }
        });
    }
}

TEST_F(OutOfMemory, AFileBeingWrittenIsWholeOrUntouched) {
    const std::string old = "the old report\r\n";
    std::ofstream(folder_ / "report.txt", std::ios::binary) << old;
    const std::string report = composeReport(analyseImage((folder_ / "ok.rom").string()).value());
    const std::vector<std::string> names = namesIn(folder_);
    everyFailurePoint(
        {"--report", "-o", "report.txt", "--force", "ok.rom"},
        [&](const ChildRun& run, const ChildRun&) {
            const std::string written = readFile(folder_ / "report.txt");
            if (run.status == 0) {
                EXPECT_EQ(written, report);
            } else {
                EXPECT_EQ(written, old);
                if (run.status == 2) {
                    EXPECT_EQ(run.err, outOfMemory);
                } else {
                    EXPECT_EQ(run.status, 1);
                    EXPECT_NE(run.err.find(memoryText), std::string::npos);
                }
            }
            EXPECT_EQ(namesIn(folder_), names);
        },
        [&] { std::ofstream(folder_ / "report.txt", std::ios::binary) << old; });
}

// With threads the failure comes in whichever thread asks first, the starting of a thread
// included; it still ends the run the same way.
TEST_F(OutOfMemory, AParallelRunEndsTheSameWay) {
#ifdef VINDLE_TESTS_EMULATED
    GTEST_SKIP() << "a child for every allocation is too slow under an emulator";
#endif
    const std::vector<std::string> arguments{"-r", "-j", "4", "roms", "ok.rom"};
    const ChildRun whole = runChild(folder_, arguments, -1);
    ASSERT_TRUE(whole.exited);
    for (long failAt = 0; failAt <= whole.allocations; ++failAt) {
        const ChildRun run = runChild(folder_, arguments, failAt);
        ASSERT_TRUE(run.exited) << "allocation " << failAt << " fails";
        if (run.status == 2) {
            EXPECT_EQ(run.err, outOfMemory) << failAt;
        }
    }
}

}  // namespace
}  // namespace vindle
