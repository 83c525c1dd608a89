// SPDX-License-Identifier: MIT
#include "cli/check_run.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "cli/file_pool.h"
#include "cli/json_line.h"
#include "cli/output.h"
#include "cli/path_list.h"
#include "cli/terminal_text.h"
#include "cli/text_line.h"
#include "modules/module_details.h"
#include "report/report.h"
#include "sequence/analysis.h"

namespace vindle::cli {

namespace {

std::string oneLine(std::string text) {
    std::replace(text.begin(), text.end(), '\n', ' ');
    return text;
}

// The module that --extract names: a number is its 1-based position in the report, anything
// else its name, which must name exactly one module.
struct ModuleChoice {
    const ResidentModule* module = nullptr;
    std::string problem;
};

ModuleChoice chooseModule(const ModuleTable& modules, const std::string& wanted) {
    const std::string range =
        modules.empty() ? std::string("the image has no resident modules")
                        : "give 1 to " + std::to_string(modules.size()) + " or a module name";
    const bool isNumber =
        !wanted.empty() && wanted.size() <= 9 &&
        std::all_of(wanted.begin(), wanted.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (isNumber) {
        const std::size_t index = std::stoul(wanted);
        if (index >= 1 && index <= modules.size()) return {&modules[index - 1], {}};
        return {nullptr, "there is no resident module " + wanted + " (" + range + ")"};
    }
    ModuleChoice choice;
    std::string numbers;
    std::size_t matches = 0;
    for (std::size_t k = 0; k < modules.size(); ++k) {
        if (modules[k].name != wanted) continue;
        choice.module = &modules[k];
        numbers += (matches++ == 0 ? "" : ", ") + std::to_string(k + 1);
    }
    if (matches == 0) {
        return {nullptr, "there is no resident module named \"" + wanted + "\" (" + range + ")"};
    }
    if (matches > 1) {
        return {nullptr, "the name \"" + wanted + "\" is used by the modules " + numbers +
                             "; give the number of one"};
    }
    return choice;
}

}  // namespace

FileReport checkFile(const std::string& path, const Options& options) {
    const AnalysisOutcome outcome = analyseImage(path);
    FileReport report;
    if (!outcome.succeeded() || outcome.value().verdict == ChecksumVerdict::Bad) {
        report.status = exitRefusedOrBad;
    }
    switch (options.mode) {
        case OutputMode::Lines:
            report.result = textLine(path, outcome) + "\n";
            break;
        case OutputMode::Json:
            report.result = jsonLine(path, outcome) + "\n";
            break;
        case OutputMode::Report:
        case OutputMode::Extract:
            if (outcome.succeeded()) {
                // On a terminal the report's texts from the image cannot drive it.
                report.result = standardOutputIsTerminal() ? terminalReport(outcome.value())
                                                           : composeReport(outcome.value());
            } else {
                report.note = textLine(path, outcome);
            }
            break;
    }
    return report;
}

namespace {

class CheckRun {
public:
    explicit CheckRun(const Options& options) : options_(options), output_(options.quiet) {}

    int run() {
        const PathList list = collectPaths(options_.paths, options_.recursive);
        if (!list.missing.empty()) {
            for (const MissingPath& missing : list.missing) {
                output_.message(missingPathMessage(missing));
            }
            return exitRunError;
        }
        const bool oneImageOnly =
            options_.mode == OutputMode::Extract || !options_.outputFile.empty();
        if (oneImageOnly && list.items.size() != 1) {
            output_.message("-o and --extract work on exactly one image, but " +
                            std::to_string(list.items.size()) + " files are to be checked");
            return exitRunError;
        }
        for (const std::string& folder : list.foldersWithoutRecursion) {
            output_.resultMessage(quotedName(folder) +
                                  " is a folder; give -r to check the files in it");
        }
        if (list.items.empty()) output_.resultMessage("no image files found");

        if (oneImageOnly) {
            const std::string& path = list.items.front().path;
            writeOne(path, analyseImage(path));
            return status_;
        }

        // The files are checked on the pool and their results written in path order, so the
        // output is the same bytes whatever the number of threads.
        output_.startProgress(list.items.size());
        OrderedPool<FileReport> pool(list.items.size(), options_.jobs, [&](std::size_t k) {
            return checkFile(list.items[k].path, options_);
        });
        while (std::optional<FileReport> report = pool.next()) {
            status_ = std::max(status_, report->status);
            const bool ok = print(*report);
            output_.advanceProgress();
            if (!ok) break;
        }
        output_.endProgress();
        return status_;
    }

private:
    // False when the run must end: output that could not be written.
    bool print(const FileReport& report) {
        if (!report.note.empty()) output_.resultMessage(report.note);
        if (report.result.empty()) return true;
        return writeResult(report.result);
    }

    // --extract, or --report with -o: one image whose bytes go to the output file.
    void writeOne(const std::string& path, const AnalysisOutcome& outcome) {
        if (!outcome.succeeded() || outcome.value().verdict == ChecksumVerdict::Bad) {
            status_ = std::max(status_, exitRefusedOrBad);
        }
        if (!outcome.succeeded()) {
            output_.resultMessage(textLine(path, outcome));
            return;
        }
        if (options_.mode == OutputMode::Extract) {
            extract(path, outcome.value());
            return;
        }
        if (!outputFileIsFree()) return;
        writeFile(writeReport(options_.outputFile, outcome.value(), writeMode()));
    }

    bool extract(const std::string& path, const AnalysisResult& result) {
        const ModuleChoice choice = chooseModule(result.modules, options_.module);
        if (choice.module == nullptr) {
            output_.message(quotedName(path) + ": " + choice.problem);
            return fail();
        }
        if (!outputFileIsFree()) return false;
        return writeFile(writeModuleFile(options_.outputFile, result.image.bytes(), *choice.module,
                                         writeMode()));
    }

    WriteMode writeMode() const {
        return options_.force ? WriteMode::Replace : WriteMode::KeepExisting;
    }

    // -o never replaces a file without --force. Asked before anything is written, so that a file
    // left behind by a failed write is not taken for one that was there.
    bool outputFileIsFree() {
        std::error_code error;
        if (options_.force || std::filesystem::symlink_status(options_.outputFile, error).type() ==
                                  std::filesystem::file_type::not_found) {
            return true;
        }
        output_.message(quotedName(options_.outputFile) + " exists; give --force to replace it");
        return fail();
    }

    bool writeFile(const std::optional<WriteFailure>& failure) {
        if (!failure) return true;
        output_.message(quotedName(options_.outputFile) + ": " + failure->caption + ": " +
                        oneLine(failure->text));
        return fail();
    }

    bool writeResult(const std::string& bytes) {
        if (output_.result(bytes)) return true;
        const int error = errno;
        // A reader that has gone (head, a pager that quits) wants no more; it is told nothing,
        // as cat tells it nothing.
        if (error != EPIPE) {
            output_.message(std::string("cannot write the results to standard output: ") +
                            std::strerror(error));
        }
        return fail();
    }

    bool fail() {
        status_ = exitRunError;
        return false;
    }

    const Options& options_;
    Output output_;
    int status_ = exitAllGood;
};

}  // namespace

int runCheck(const Options& options) {
    return CheckRun(options).run();
}

}  // namespace vindle::cli
