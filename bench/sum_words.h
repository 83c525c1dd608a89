// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/vector_clones.h"

namespace vindle::bench {

// The floor's summing kernel: the sum of the big-endian words, modulo 2^32, in columns vectors of
// eight independent columns (one AVX2 register each). Any check of the ROM checksum must at least
// do this over the words it covers.
template <std::size_t columns>
VINDLE_VECTOR_CLONES std::uint32_t sumWords(const std::uint8_t* bytes, std::size_t words) {
    std::uint32_t sum = 0;
    std::size_t word = 0;
#if VINDLE_WORD_VECTORS
    constexpr std::size_t step = columns * wordVectorLength;
    WordVector sums[columns] = {};
    for (; words - word >= step; word += step) {
        for (std::size_t column = 0; column < columns; ++column) {
            WordVector values;
            loadBigEndianWords(bytes + 4 * (word + column * wordVectorLength), values);
            sums[column] += values;
        }
    }
    for (const WordVector& column : sums)
        for (std::size_t lane = 0; lane < wordVectorLength; ++lane)
            sum += column[lane];
#endif
    for (; word < words; ++word)
        sum += loadBigEndianWord(bytes + 4 * word);
    return sum;
}

}  // namespace vindle::bench
