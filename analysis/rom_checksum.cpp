// SPDX-License-Identifier: MIT
#include "analysis/rom_checksum.h"

#include <algorithm>
#include <cstring>

#include "base/messages.h"
#include "base/vector_clones.h"

namespace vindle {

namespace {

// The words are summed in columns, four groups of eight side by side: for each column the sum
// modulo 2^32 of the words as the host loaded them and the sum of their odd bytes; then the sums
// of each byte place of a word (most significant first) over the columns added up since.
struct Columns {
    static constexpr std::size_t groups = 4;
    static constexpr std::size_t lanes = 8;

    alignas(32) std::uint32_t loaded[groups][lanes] = {};
    alignas(32) std::uint32_t odd[groups][lanes] = {};
    alignas(32) std::uint32_t places[4][lanes] = {};
    std::size_t rows = 0;       // rows added to the columns since they were last added up
    std::size_t placeRows = 0;  // rows in places since they were last added to total
    std::uint64_t total = 0;
};

// A column of byte sums holds 16 bits: 256 rows of bytes up to 0xFF stay below 2^16.
constexpr std::size_t rowsPerColumn = 256;
// The four sums of each byte place, over all groups, stay below 2^32 for this many rows
// (4 * 0xFF * 0x10000).
constexpr std::size_t rowsPerPlace = 0x10000;

// The sums of each byte place of a column's words. A word's first byte in memory is its most
// significant, as the ROM reads it.
struct PlaceSums {
    std::uint32_t first;  // the most significant bytes'
    std::uint32_t second;
    std::uint32_t third;
    std::uint32_t fourth;  // the least significant bytes'
};

// A column holds the sum modulo 2^32 of its words as a little-endian host loads them (the first
// byte lowest) and the sum of their second and fourth bytes, each in a 16-bit half (oddBytes).
// The loaded sum less the odd bytes is the first and third bytes' sums, each in its 16-bit half,
// as no half reaches 2^16 in the rows a column holds.
PlaceSums placeSumsOf(std::uint32_t loaded, std::uint32_t oddBytes) {
    const std::uint32_t evenBytes = loaded - (oddBytes << 8);
    return {evenBytes & 0xFFFF, oddBytes & 0xFFFF, evenBytes >> 16, oddBytes >> 16};
}

std::uint64_t weighted(const PlaceSums& sums) {
    return (std::uint64_t{sums.first} << 24) + (std::uint64_t{sums.second} << 16) +
           (std::uint64_t{sums.third} << 8) + sums.fourth;
}

std::uint64_t totalOf(const Columns& columns) {
    std::uint64_t total = columns.total;
    for (std::size_t lane = 0; lane < Columns::lanes; ++lane) {
        total += weighted({columns.places[0][lane], columns.places[1][lane],
                           columns.places[2][lane], columns.places[3][lane]});
        for (std::size_t group = 0; group < Columns::groups; ++group)
            total += weighted(placeSumsOf(columns.loaded[group][lane], columns.odd[group][lane]));
    }
    return total;
}

// The words are summed in columns, four vectors of eight side by side (128 bytes a row, so that
// the loop's few instructions are fetched once for many words), as they lie in memory, with no
// byte swap: each column keeps the plain sum of its words as loaded and the sum of their odd
// bytes, shifted down within each 16-bit half (the word vectors exist on little-endian hosts
// only). Those two give the sums of each byte place (see placeSumsOf), which are added up every
// 256 rows and weighted into the exact sum at the end. A vector takes one shift and two additions,
// one operation fewer than swapping its bytes and keeping the high halves apart, so the pass runs
// at the speed of loading the words. The columns live in registers during the pass.
VINDLE_VECTOR_CLONES void addWords(Columns& columns, const std::uint8_t* bytes, std::size_t words) {
    std::size_t word = 0;
#if VINDLE_WORD_VECTORS
    static_assert(Columns::lanes == wordVectorLength && Columns::groups == 4);
    constexpr std::size_t rowWords = Columns::groups * wordVectorLength;
    if (words >= rowWords) {
        typedef std::uint16_t HalfVector __attribute__((vector_size(sizeof(WordVector))));
        // The columns are named registers, loaded and stored whole at the state's aligned rows (a
        // vector of words may alias the words). Held in arrays, they were copied through the
        // stack in narrower pieces, which the next part's wide loads had to wait for.
        const auto row = [](std::uint32_t* column) {
            return reinterpret_cast<WordVector*>(column);
        };
        WordVector loaded0 = *row(columns.loaded[0]), odd0 = *row(columns.odd[0]);
        WordVector loaded1 = *row(columns.loaded[1]), odd1 = *row(columns.odd[1]);
        WordVector loaded2 = *row(columns.loaded[2]), odd2 = *row(columns.odd[2]);
        WordVector loaded3 = *row(columns.loaded[3]), odd3 = *row(columns.odd[3]);
        // The words at any alignment, read once for both sums: left to itself, the compiler
        // loads them a second time as the operand of the addition, and the loads then bound the
        // loop. A volatile read is made exactly once.
        typedef std::uint32_t LoadedWords
            __attribute__((vector_size(sizeof(WordVector)), aligned(1), may_alias));
        const auto add = [](const std::uint8_t* at, WordVector& loaded, WordVector& odd) {
            const WordVector values = *reinterpret_cast<const volatile LoadedWords*>(at);
            odd += reinterpret_cast<WordVector>(reinterpret_cast<HalfVector>(values) >> 8);
            loaded += values;
        };
        // The byte place sums of the columns, added to the state's and begun again.
        const auto addUp = [&] {
            WordVector first = *row(columns.places[0]), second = *row(columns.places[1]);
            WordVector third = *row(columns.places[2]), fourth = *row(columns.places[3]);
            const auto place = [&](WordVector& loaded, WordVector& odd) {
                const WordVector even = loaded - (odd << 8);
                first += even & 0xFFFF;
                second += odd & 0xFFFF;
                third += even >> 16;
                fourth += odd >> 16;
                loaded = odd = WordVector{};
            };
            place(loaded0, odd0);
            place(loaded1, odd1);
            place(loaded2, odd2);
            place(loaded3, odd3);
            *row(columns.places[0]) = first, *row(columns.places[1]) = second;
            *row(columns.places[2]) = third, *row(columns.places[3]) = fourth;
            if ((columns.placeRows += rowsPerColumn) == rowsPerPlace) {
                std::uint64_t total = columns.total;
                for (std::size_t lane = 0; lane < Columns::lanes; ++lane)
                    total += weighted({first[lane], second[lane], third[lane], fourth[lane]});
                columns.total = total;
                for (std::uint32_t(&sums)[Columns::lanes] : columns.places)
                    *row(sums) = WordVector{};
                columns.placeRows = 0;
            }
        };
        std::size_t rowsHeld = columns.rows;
        while (words - word >= rowWords) {
            const std::size_t rows = std::min((words - word) / rowWords, rowsPerColumn - rowsHeld);
            const std::uint8_t* at = bytes + 4 * word;
            const std::uint8_t* const end = at + 4 * rows * rowWords;
            for (; at != end; at += 4 * rowWords) {
                add(at, loaded0, odd0);
                add(at + 32, loaded1, odd1);
                add(at + 64, loaded2, odd2);
                add(at + 96, loaded3, odd3);
            }
            word += rows * rowWords;
            if ((rowsHeld += rows) == rowsPerColumn) {
                addUp();
                rowsHeld = 0;
            }
        }
        columns.rows = rowsHeld;
        *row(columns.loaded[0]) = loaded0, *row(columns.odd[0]) = odd0;
        *row(columns.loaded[1]) = loaded1, *row(columns.odd[1]) = odd1;
        *row(columns.loaded[2]) = loaded2, *row(columns.odd[2]) = odd2;
        *row(columns.loaded[3]) = loaded3, *row(columns.odd[3]) = odd3;
    }
#endif
    for (; word < words; ++word)
        columns.total += loadBigEndianWord(bytes + 4 * word);
}

}  // namespace

std::uint64_t exactWordSum(Bytes window) {
    Columns columns;
    addWords(columns, window.data(), window.size() / 4);
    return totalOf(columns);
}

std::uint32_t romSumOf(std::uint64_t exactSum) {
    // The upper half of the exact sum counts the wrap-arounds of the 32-bit sum (below 2^18 for at
    // most 1 MB). Adding them once gives the same verdict as the end-around carry of the
    // ones'-complement sum the ROM was built with.
    return static_cast<std::uint32_t>(exactSum) + static_cast<std::uint32_t>(exactSum >> 32);
}

std::uint32_t romChecksum(Bytes window) {
    return romSumOf(exactWordSum(window));
}

ChecksumResult verifyRomChecksum(Bytes window, bool noChecksum, std::uint32_t storedChecksum) {
    return judgeRomSum(romChecksum(window), noChecksum, storedChecksum);
}

ChecksumResult judgeRomSum(std::uint32_t romSum, bool noChecksum, std::uint32_t storedChecksum) {
    ChecksumVerdict verdict = ChecksumVerdict::Bad;
    if (romSum == correctRomSum) {
        verdict = ChecksumVerdict::Ok;
    } else if (noChecksum) {
        verdict = ChecksumVerdict::None;
    }
    std::string text(verdictWord(verdict));
    text += " (";
    appendHex(text, storedChecksum, 8);
    return {verdict, std::move(text)};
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
