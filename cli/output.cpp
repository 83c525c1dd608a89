// SPDX-License-Identifier: MIT
#include "cli/output.h"

#include <cerrno>
#include <cstdio>

#include "base/platform/files.h"

namespace vindle::cli {

namespace {

// Sends results to standard output, and messages and a progress line to standard error, without
// letting them run into each other. drawProgress notes how many columns it filled and
// eraseProgress blanks that many, so a writer sharing the terminal erases first and redraws
// afterwards. startProgress decides whether there is a line at all; endProgress or the destructor
// takes it away.
constexpr std::size_t progressThreshold = 200;
constexpr auto progressInterval = std::chrono::milliseconds(100);

void writeError(std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

}  // namespace

Output::Output(bool quiet) : quiet_(quiet) {}

bool Output::result(std::string_view bytes) {
    if (quiet_) return true;
    if (sharedTerminal_) eraseProgress();
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size() &&
                         std::fflush(stdout) == 0;
    const int error = errno;  // the caller asks why; redrawing the progress must not change it
    if (sharedTerminal_) drawProgress();
    errno = error;
    return written;
}

void Output::resultMessage(std::string_view text) {
    if (quiet_) return;
    message(text);
}

void Output::message(std::string_view text) {
    eraseProgress();
    std::string line = "vindle-check: ";
    line += text;
    line += '\n';
    writeError(line);
    if (progress_) drawProgress();
}

bool Output::mayShowProgress() const {
    return !quiet_ && platform::isTerminal(platform::standardError());
}

void Output::startProgress(std::size_t total) {
    total_ = total;
    done_ = 0;
    // 200 files show no progress, 201 do.
    progress_ = total > progressThreshold && mayShowProgress();
    // Results disturb the progress line only when both streams go to a terminal; with standard
    // output redirected, result need not erase and redraw.
    sharedTerminal_ = progress_ && platform::isTerminal(platform::standardOutput());
    if (progress_) drawProgress();
}

void Output::advanceProgress() {
    ++done_;
    if (!progress_) return;
    const auto now = std::chrono::steady_clock::now();
    // The last file is drawn even within the interval, so the count ends at the total.
    if (done_ == total_ || now - lastDrawn_ >= progressInterval) drawProgress();
}

void Output::endProgress() {
    eraseProgress();
    progress_ = false;
    sharedTerminal_ = false;
}

void Output::drawProgress() {
    if (!progress_) return;
    const std::string text = "\rvindle-check: checked " + std::to_string(done_) + " of " +
                             std::to_string(total_) + " files";
    writeError(text);
    // The leading carriage return fills no column: "vindle-check: checked 5 of 300 files" counts
    // as 36. As done_ only grows during a run, a new text covers the old one without blanking.
    drawnLength_ = text.size() - 1;
    lastDrawn_ = std::chrono::steady_clock::now();
}

Output::~Output() {
    eraseProgress();
}

void Output::eraseProgress() {
    // Zero means no line is on screen, so erasing twice or without progress writes nothing.
    if (drawnLength_ == 0) return;
    // Without allocating: this also runs while a run ends because memory has run out.
    std::fputc('\r', stderr);
    for (std::size_t k = 0; k < drawnLength_; ++k)
        std::fputc(' ', stderr);
    std::fputc('\r', stderr);
    std::fflush(stderr);
    drawnLength_ = 0;
}

}  // namespace vindle::cli
