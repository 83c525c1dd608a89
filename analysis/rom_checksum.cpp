// SPDX-License-Identifier: MIT
#include "analysis/rom_checksum.h"

#include "base/messages.h"

namespace vindle {

std::uint32_t romChecksum(Bytes window) {
    // Summed in 64 bits, whose upper half then counts the wrap-arounds of the 32-bit sum (below
    // 2^18 for at most 1 MB). Adding them once gives the same verdict as the end-around carry of
    // the ones'-complement sum the ROM was built with. Without a carry to test after every word
    // the pass runs as fast as reading the image.
    std::uint64_t sum = 0;
    const std::size_t words = window.size() / 4;
    for (std::size_t word = 0; word < words; ++word)
        sum += be32(window, 4 * word);
    return static_cast<std::uint32_t>(sum) + static_cast<std::uint32_t>(sum >> 32);
}

ChecksumResult verifyRomChecksum(Bytes window, bool noChecksum, std::uint32_t storedChecksum) {
    ChecksumVerdict verdict = ChecksumVerdict::Bad;
    if (romChecksum(window) == 0xFFFFFFFFu) {
        verdict = ChecksumVerdict::Ok;
    } else if (noChecksum) {
        verdict = ChecksumVerdict::None;
    }
    const std::string word(verdictWord(verdict));
    return {verdict, formatText("%s (%08X", word.c_str(), storedChecksum)};
}

std::string_view verdictWord(ChecksumVerdict verdict) {
    switch (verdict) {
        case ChecksumVerdict::Ok:
            return "OK";
        case ChecksumVerdict::None:
            return "NONE";
        case ChecksumVerdict::Bad:
            break;
    }
    return "BAD";
}

}  // namespace vindle
