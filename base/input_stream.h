// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>

#include "base/image_file.h"
#include "base/platform/files.h"

namespace vindle {

// A stream read to its end, as a pipe from a download or a decompressor delivers it: it has no
// size to ask, so it is read until it ends or until it has given more than the caller can use.
struct StreamBytes {
    enum class Result {
        Whole,    // bytes holds everything the stream gave (possibly nothing)
        TooLong,  // the stream gave more than limit bytes; what was read is dropped
        Failed,   // a read failed; error holds the system's reason
    };
    Result result = Result::Whole;
    ImageBytes bytes;
    int error = 0;
};

// Reads the open file (standard input, a pipe) to its end, at most limit bytes (and one more, to
// know it is too long). The file is left open.
StreamBytes readWholeStream(platform::NativeFile file, std::size_t limit);

}  // namespace vindle
