// SPDX-License-Identifier: MIT
// The cost of one analysis from bytes against the floor: one plain pass that sums the same
// buffer's big-endian words, which any check of the ROM checksum has to do anyway. Both run on the
// same prepared image in the same run, and the program ends with the ratio per size.
//
// analyseImageBytes takes the image over by value. The benchmark hands it the prepared buffer by
// move and takes the same buffer back out of the result (an accepted image keeps it, unchanged
// and uncopied), so no iteration copies the image and no timer is paused: each iteration measures
// exactly what a caller pays, the analysis and the freeing of its result.
//
// On a shared or frequency-scaled machine the two passes should be measured close together:
//   vindle_bench --benchmark_repetitions=12 --benchmark_enable_random_interleaving=true
//       --benchmark_report_aggregates_only=true   (one command line)
// interleaves their repetitions, and the ratios are then taken from the medians.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "bench/bench_images.h"
#include "sequence/analysis.h"

namespace {

using namespace vindle;

const std::size_t sizes[] = {0x40000, 0x80000, 0x100000};

std::uint32_t sumBigEndianWords(const std::uint8_t* bytes, std::size_t length) {
    std::uint32_t sum = 0;
    for (std::size_t offset = 0; offset + 4 <= length; offset += 4) {
        sum += (std::uint32_t{bytes[offset]} << 24) | (std::uint32_t{bytes[offset + 1]} << 16) |
               (std::uint32_t{bytes[offset + 2]} << 8) | std::uint32_t{bytes[offset + 3]};
    }
    return sum;
}

void floorPass(benchmark::State& state) {
    const ImageBytes bytes = bench::kickstartLikeImage(static_cast<std::size_t>(state.range(0)), 1);
    for (auto _ : state) {
        benchmark::DoNotOptimize(bytes.data());
        std::uint32_t sum = sumBigEndianWords(bytes.data(), bytes.size());
        benchmark::DoNotOptimize(sum);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

void analysis(benchmark::State& state) {
    ImageBytes bytes = bench::kickstartLikeImage(static_cast<std::size_t>(state.range(0)), 1);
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

BENCHMARK(floorPass)->Arg(0x40000)->Arg(0x80000)->Arg(0x100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(analysis)->Arg(0x40000)->Arg(0x80000)->Arg(0x100000)->Unit(benchmark::kMicrosecond);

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

    bool printRatios() const {
        bool allMet = true;
        std::printf("\nanalysis / floor (goal: at most 2.00)\n");
        for (std::size_t size : sizes) {
            const std::string arg = std::to_string(size);
            const double floor = timeOf("floorPass/" + arg);
            const double analysed = timeOf("analysis/" + arg);
            if (floor <= 0.0 || analysed <= 0.0) continue;
            const double ratio = analysed / floor;
            allMet = allMet && ratio <= 2.0;
            std::printf("  %4zu KB: %8.1f us / %8.1f us = %.2f\n", size / 1024, analysed, floor,
                        ratio);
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
    reporter.printRatios();
    return 0;
}
