// SPDX-License-Identifier: MIT
#include "base/input_stream.h"

#include <algorithm>
#include <cerrno>

namespace vindle {

// Collects a stream of unknown length in a doubling buffer with room for one byte past limit,
// which tells an exact fit from an overlong stream.
StreamBytes readWholeStream(platform::NativeFile file, std::size_t limit) {
    constexpr std::size_t firstBlock = 256 * 1024;
    StreamBytes read;
    ImageBytes& bytes = read.bytes;
    // The buffer grows as the stream gives: a short input costs a short buffer.
    const std::size_t capacity = limit + 1;
    bytes.resizeForOverwrite(std::min(capacity, firstBlock));
    std::size_t done = 0;
    for (;;) {
        if (done == bytes.size()) {
            if (bytes.size() == capacity) break;
            // With a limit of 1048576 the sizes run 262144, 524288, 1048576, then 1048577.
            bytes.resizeForOverwrite(std::min(capacity, bytes.size() * 2));
        }
        const std::ptrdiff_t got =
            platform::readSome(file, bytes.data() + done, bytes.size() - done);
        if (got > 0) {
            done += static_cast<std::size_t>(got);
        } else if (got == 0) {
            break;
        } else if (errno != EINTR) {
            read.result = StreamBytes::Result::Failed;
            // Saved before the buffer is released, since releasing it may change errno.
            read.error = errno;
            bytes = ImageBytes();
            return read;
        }
    }
    if (done > limit) {
        read.result = StreamBytes::Result::TooLong;
        bytes = ImageBytes();
        return read;
    }
    // This only shrinks: done never passes the buffer's size.
    bytes.resize(done);
    return read;
}

}  // namespace vindle
