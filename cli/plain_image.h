// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "base/byte_order.h"
#include "cli/form_report.h"
#include "forms/pair.h"

namespace vindle::cli {

// What vindle-check --normalise and vindle-rom plain make of one file: the image to write, or why
// there is none. Both programs ask here, so that one file gets one answer in both.
struct PlainChoice {
    enum class Result {
        Image,      // image is to be written
        Refused,    // the file holds no plain image that can be had (status 1)
        WrongSlot,  // --slot is missing, or names no image of the file (a usage error, status 2)
    };
    Result result = Result::Refused;
    Bytes image;       // Image: the file itself or one image of its form (a view into either)
    std::string what;  // Image: "already a plain image, written as it is", or the form and slot
    std::string advice;  // otherwise: what the file is and what to do, the file's name in front
};

// name: the file as it is shown; accepted: the analysis accepts the file as it is; finding: its
// form, when it was looked for; slot: --slot (1-based); joinCommand: the command that joins a half
// with its partner, in the running program's words. A file the analysis refuses but that is of no
// other form and shows a Kickstart signature with a right ROM sum (a ROM the catalogue does not
// know, or a patched one) is its own plain image.
PlainChoice choosePlainImage(std::string_view name, Bytes file, bool accepted,
                             const FormFinding& finding, std::optional<std::size_t> slot,
                             std::string_view joinCommand);

// How a pair was read, in a few words for the line ("the halves were given in the other order
// (LO HI)", "each half was written several times to fill its chip"); empty for hi and lo as given.
std::string pairReadingText(const JoinedPair& joined);

// Why two files make no image to write (SizesDiffer, NoImage) or what is wrong with the one they
// make (WrongSum), the same words in both programs.
std::string pairAdvice(const JoinedPair& joined, std::string_view firstName,
                       std::string_view secondName);

}  // namespace vindle::cli
