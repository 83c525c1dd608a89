// SPDX-License-Identifier: MIT
// The cost of one analysis against honest floors, all in one run on the same prepared images:
//
// - floorSum: the fastest kernel this machine has for summing the words the ROM checksum covers
//   (whole-word loads and a byte swap, built for AVX2 where the processor has it; a plain 32-bit
//   sum with no carry to keep, in one, two or four registers of columns, the fastest counts), over
//   exactly those words: the whole of a 256 KB or 512 KB image,
//   the upper half of the 1 MB one. Any check of the ROM checksum must at least do this.
// - romChecksumAlone: the ROM checksum over the same words.
// - analysis: analyseImageBytes on a Kickstart-like image whose modules cover its code.
// - analysisOfSearchedCode: the same on an image whose code lies between the modules, so that the
//   tag search runs over it (about one 0x4A byte in a hundred, as in ROM code).
// - floorReadAndSum: open, read the whole file into a buffer kept from run to run, close, then
//   floorSum; against analysisOfFile, analyseImage on the same file (cached by the system).
// - readAndSum and mapAndSum: the two ways to get a file's bytes, each followed by floorSum: a
//   read into a new block, and a private mapping filled at once. The program reads (see
//   docs/performance.md for why), and this pair keeps the figure that decided it.
//
// analyseImageBytes takes the image over by value. The benchmark hands it the prepared buffer by
// move and takes the same buffer back out of the result (an accepted image keeps it, unchanged
// and uncopied), so no iteration copies the image and no timer is paused: each iteration measures
// exactly what a caller pays, the analysis and the freeing of its result.
//
// On a shared or frequency-scaled machine the passes should be measured close together:
//   vindle_bench --benchmark_repetitions=12 --benchmark_enable_random_interleaving=true
//       --benchmark_report_aggregates_only=true   (one command line)
// interleaves their repetitions, and the ratios are then taken from the medians.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "analysis/rom_checksum.h"
#include "base/vector_clones.h"
#include "bench/bench_images.h"
#include "bench/read_whole.h"
#include "bench/sum_words.h"
#include "sequence/analysis.h"

namespace {

using namespace vindle;

const std::size_t sizes[] = {0x40000, 0x80000, 0x100000};

using bench::readWhole;
using bench::sumWords;

// A prepared image and the part of it that the ROM checksum covers.
struct Prepared {
    ImageBytes bytes;
    std::size_t from = 0;
    std::size_t length = 0;
    std::string path;
};

std::filesystem::path benchFolder() {
    return std::filesystem::temp_directory_path() /
           ("vindle-bench-" + std::to_string(static_cast<long>(::getpid())));
}

const Prepared& prepared(std::size_t size, bool codeIsSearched) {
    static std::map<std::pair<std::size_t, bool>, Prepared> images;
    Prepared& image = images[{size, codeIsSearched}];
    if (!image.bytes.empty()) return image;
    image.bytes = bench::kickstartLikeImage(size, 1, codeIsSearched);
    AnalysisOutcome outcome = analyseImageBytes(image.bytes);
    if (!outcome.succeeded()) {
        std::fprintf(stderr, "bench image refused:%s\n", outcome.failureText().c_str());
        std::exit(1);
    }
    image.from = outcome.value().halfOffset;
    image.length = outcome.value().image.size;
    std::filesystem::create_directories(benchFolder());
    image.path = (benchFolder() /
                  ("kick-" + std::to_string(size) + (codeIsSearched ? "-searched" : "") + ".rom"))
                     .string();
    std::ofstream(image.path, std::ios::binary)
        .write(reinterpret_cast<const char*>(image.bytes.data()),
               static_cast<std::streamsize>(image.bytes.size()));
    return image;
}

template <std::size_t lanes>
void floorSum(benchmark::State& state) {
    const Prepared& image = prepared(static_cast<std::size_t>(state.range(0)), false);
    const std::uint8_t* covered = image.bytes.data() + image.from;
    for (auto _ : state) {
        benchmark::DoNotOptimize(covered);
        std::uint32_t sum = sumWords<lanes>(covered, image.length / 4);
        benchmark::DoNotOptimize(sum);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * image.length));
}

void romChecksumAlone(benchmark::State& state) {
    const Prepared& image = prepared(static_cast<std::size_t>(state.range(0)), false);
    const Bytes covered = Bytes(image.bytes).subspan(image.from, image.length);
    for (auto _ : state) {
        benchmark::DoNotOptimize(covered.data());
        std::uint32_t sum = romChecksum(covered);
        benchmark::DoNotOptimize(sum);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * image.length));
}

void analyse(benchmark::State& state, bool codeIsSearched) {
    ImageBytes bytes = prepared(static_cast<std::size_t>(state.range(0)), codeIsSearched).bytes;
    const std::size_t size = bytes.size();
    for (auto _ : state) {
        AnalysisOutcome outcome = analyseImageBytes(std::move(bytes));
        if (!outcome.succeeded()) {
            state.SkipWithError(("image refused: " + outcome.failureText()).c_str());
            break;
        }
        bytes = std::move(outcome.value().image.buffer);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}

void analysis(benchmark::State& state) {
    analyse(state, false);
}

void analysisOfSearchedCode(benchmark::State& state) {
    analyse(state, true);
}

void floorReadAndSum(benchmark::State& state) {
    const Prepared& image = prepared(static_cast<std::size_t>(state.range(0)), false);
    std::vector<std::uint8_t> buffer(image.bytes.size());
    for (auto _ : state) {
        const int file = ::open(image.path.c_str(), O_RDONLY | O_CLOEXEC);
        const bool read = file >= 0 && readWhole(file, buffer.data(), buffer.size());
        if (file >= 0) ::close(file);
        if (!read) {
            state.SkipWithError("cannot read the bench image");
            break;
        }
        std::uint32_t sum = sumWords<1>(buffer.data() + image.from, image.length / 4);
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * image.bytes.size()));
}

void analysisOfFile(benchmark::State& state) {
    const Prepared& image = prepared(static_cast<std::size_t>(state.range(0)), false);
    for (auto _ : state) {
        AnalysisOutcome outcome = analyseImage(image.path);
        if (!outcome.succeeded()) {
            state.SkipWithError(("image refused: " + outcome.failureText()).c_str());
            break;
        }
        benchmark::DoNotOptimize(outcome);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * image.bytes.size()));
}

void readAndSum(benchmark::State& state) {
    const Prepared& image = prepared(static_cast<std::size_t>(state.range(0)), false);
    for (auto _ : state) {
        const int file = ::open(image.path.c_str(), O_RDONLY | O_CLOEXEC);
        struct stat status;
        bool read = file >= 0 && ::fstat(file, &status) == 0;
        // Not zero-filled first, as the program's own read does not.
        ImageBytes buffer;
        if (read) {
            buffer.resizeForOverwrite(static_cast<std::size_t>(status.st_size));
            read = readWhole(file, buffer.data(), buffer.size());
        }
        if (file >= 0) ::close(file);
        if (!read) {
            state.SkipWithError("cannot read the bench image");
            break;
        }
        std::uint32_t sum = sumWords<1>(buffer.data() + image.from, image.length / 4);
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * image.bytes.size()));
}

void mapAndSum(benchmark::State& state) {
    const Prepared& image = prepared(static_cast<std::size_t>(state.range(0)), false);
    for (auto _ : state) {
        const int file = ::open(image.path.c_str(), O_RDONLY | O_CLOEXEC);
        struct stat status;
        ::fstat(file, &status);
        const auto size = static_cast<std::size_t>(status.st_size);
        void* mapped = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, file, 0);
        ::close(file);
        if (mapped == MAP_FAILED) {
            state.SkipWithError("cannot map the bench image");
            break;
        }
        const auto* bytes = static_cast<const std::uint8_t*>(mapped);
        std::uint32_t sum = sumWords<1>(bytes + image.from, image.length / 4);
        benchmark::DoNotOptimize(sum);
        ::munmap(mapped, size);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * image.bytes.size()));
}

#define VINDLE_SIZES ->Arg(0x40000)->Arg(0x80000)->Arg(0x100000)->Unit(benchmark::kMicrosecond)
BENCHMARK_TEMPLATE(floorSum, 1) VINDLE_SIZES;
BENCHMARK_TEMPLATE(floorSum, 2) VINDLE_SIZES;
BENCHMARK_TEMPLATE(floorSum, 4) VINDLE_SIZES;
BENCHMARK(romChecksumAlone) VINDLE_SIZES;
BENCHMARK(analysis) VINDLE_SIZES;
BENCHMARK(analysisOfSearchedCode) VINDLE_SIZES;
BENCHMARK(floorReadAndSum) VINDLE_SIZES;
BENCHMARK(analysisOfFile) VINDLE_SIZES;
BENCHMARK(readAndSum) VINDLE_SIZES;
BENCHMARK(mapAndSum) VINDLE_SIZES;

// Prints the runs as usual and keeps each one's time per iteration for the ratios: the median
// when the runs are repeated, else the one run.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred) continue;
            const std::string name = run.run_name.str();
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
                medians_[name] = run.GetAdjustedRealTime();
            } else if (run.run_type == Run::RT_Iteration) {
                times_[name] = run.GetAdjustedRealTime();
            }
        }
    }

    double timeOf(const std::string& name) const {
        if (const auto median = medians_.find(name); median != medians_.end()) {
            return median->second;
        }
        const auto time = times_.find(name);
        return time == times_.end() ? 0.0 : time->second;
    }

    // The floor is the fastest of the summing kernels, size by size.
    double floorOf(const std::string& arg) const {
        double best = 0.0;
        for (const char* kernel : {"floorSum<1>/", "floorSum<2>/", "floorSum<4>/"}) {
            const double time = timeOf(kernel + arg);
            if (time > 0.0 && (best <= 0.0 || time < best)) best = time;
        }
        return best;
    }

    // goal 0: a figure with no goal.
    bool printRatios(const char* title, const std::string& measured, const std::string& floor,
                     double goal) const {
        bool allMet = true;
        if (goal > 0.0) {
            std::printf("\n%s (goal: at most %.2f)\n", title, goal);
        } else {
            std::printf("\n%s\n", title);
        }
        for (std::size_t size : sizes) {
            const std::string arg = std::to_string(size);
            const double below = floor.empty() ? floorOf(arg) : timeOf(floor + "/" + arg);
            const double above = timeOf(measured + "/" + arg);
            if (below <= 0.0 || above <= 0.0) continue;
            const double ratio = above / below;
            const bool met = goal <= 0.0 || ratio <= goal;
            allMet = allMet && met;
            std::printf("  %4zu KB: %8.1f us / %8.1f us = %.2f%s\n", size / 1024, above, below,
                        ratio, met ? "" : "  MISSED");
        }
        return allMet;
    }

private:
    std::map<std::string, double> times_;
    std::map<std::string, double> medians_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    reporter.printRatios("analysis / best summing kernel over the covered words", "analysis", "",
                         1.5);
    reporter.printRatios("ROM checksum alone / best summing kernel", "romChecksumAlone", "", 0.0);
    // No goal: the tag search reads what no module covers, here nearly the whole file (both halves
    // of a 1 MB image, twice the words the checksum covers), a pass of its own.
    reporter.printRatios("analysis of searched code / best summing kernel (a yardstick)",
                         "analysisOfSearchedCode", "", 0.0);
    reporter.printRatios("analysis of a file / read and sum", "analysisOfFile", "floorReadAndSum",
                         0.0);
    reporter.printRatios("map and sum / read into a new block and sum", "mapAndSum", "readAndSum",
                         0.0);
    std::error_code error;
    std::filesystem::remove_all(benchFolder(), error);
    return 0;
}
