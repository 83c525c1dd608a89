// SPDX-License-Identifier: MIT
// The floors' read: a file's bytes into a block the caller keeps, with the system's read and
// nothing more, so the floors measure what any program must pay to have the bytes.
#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>

namespace vindle::bench {

// Reads exactly size bytes; false on an error or a file that ends first.
inline bool readWhole(int file, std::uint8_t* into, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t got = ::read(file, into + done, size - done);
        if (got <= 0) return false;
        done += static_cast<std::size_t>(got);
    }
    return true;
}

}  // namespace vindle::bench
