#include "analysis/rom_checksum.h"

#include "analysis/messages.h"

namespace vindle {

std::uint32_t romChecksum(Bytes window) {
    std::uint32_t sum = 0;
    std::uint32_t carries = 0;
    for (std::size_t offset = 0; offset + 4 <= window.size(); offset += 4) {
        const std::uint32_t before = sum;
        sum += be32(window, offset);
        carries += sum < before ? 1u : 0u;
    }
    // The carries of at most 1 MB stay below 2^18, so adding them once gives the same verdict as
    // the end-around carry of the ones'-complement sum the ROM was built with.
    return sum + carries;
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
