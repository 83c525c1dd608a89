// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

namespace vindle::cli {

// Standard output carries the results only, written as bytes (reports keep their CR LF); every
// message about the run goes to standard error. A result that cannot be written ends the run.
class Output {
public:
    // quiet: results are dropped (messages that end the run are still written).
    explicit Output(bool quiet);
    // A progress line still on show is erased, so that a message after the run starts on a clean
    // line.
    ~Output();
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;

    // Writes one result and flushes it, so a failing output is noticed at once and a reader of a
    // pipe sees each file as soon as it is checked. False when it could not be written; errno
    // tells why (EPIPE: the reader has gone).
    bool result(std::string_view bytes);
    // A result that is not for standard output (a refused image while reports or modules are being
    // written); dropped when quiet.
    void resultMessage(std::string_view text);
    // A message about the run, always written: "vindle-check: " + text + line feed.
    void message(std::string_view text);

    // Shows "checked n of total files" on standard error while the run goes on, but only when
    // standard error is a terminal, the run is not quiet and more than 200 files are to be checked.
    void startProgress(std::size_t total);
    // Whether a progress line may be shown at all: the run is not quiet and standard error is a
    // terminal.
    bool mayShowProgress() const;
    void advanceProgress();
    void endProgress();

private:
    void drawProgress();
    void eraseProgress();

    bool quiet_;
    bool progress_ = false;
    bool sharedTerminal_ = false;  // standard output is the same terminal: lines are interleaved
    std::size_t total_ = 0;
    std::size_t done_ = 0;
    std::size_t drawnLength_ = 0;
    std::chrono::steady_clock::time_point lastDrawn_{};
};

}  // namespace vindle::cli
