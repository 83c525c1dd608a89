// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

// Hot loops over an image's words are built once per instruction set: the same binary runs on any
// x86-64 and takes the AVX2 build where the processor has it (chosen once, when the program
// loads). Other compilers and processors get the one portable build.
// Not under the thread sanitizer, whose runtime is not ready yet when the loader picks a clone.
#if defined(__GNUC__) && defined(__x86_64__) && defined(__ELF__) && defined(__has_attribute) && \
    !defined(__SANITIZE_THREAD__)
#if __has_attribute(target_clones)
#define VINDLE_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#endif
#endif
#ifndef VINDLE_VECTOR_CLONES
#define VINDLE_VECTOR_CLONES
#endif

namespace vindle {

// The big-endian word at bytes, loaded whole (any alignment) and byte-swapped on little-endian
// hosts, so that a loop of them vectorises. The caller knows that four bytes are there.
inline std::uint32_t loadBigEndianWord(const std::uint8_t* bytes) {
    std::uint32_t word;
    std::memcpy(&word, bytes, sizeof word);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    return __builtin_bswap32(word);
#elif defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    return word;
#else
    return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) |
           (std::uint32_t{bytes[2]} << 8) | std::uint32_t{bytes[3]};
#endif
}

#if defined(__GNUC__) && defined(__has_builtin) && defined(__BYTE_ORDER__) && \
    __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
#if __has_builtin(__builtin_shufflevector)
#define VINDLE_WORD_VECTORS 1
#endif
#endif

#if VINDLE_WORD_VECTORS
// Eight big-endian words side by side, the width of one AVX2 register (two SSE2 registers in the
// portable build). Written as vectors, rather than left to the compiler to find in a loop, so that
// every optimisation level builds the same straight pass over the words.
inline constexpr std::size_t wordVectorLength = 8;
typedef std::uint32_t WordVector __attribute__((vector_size(32)));

// Through a reference: a vector of this width passed by value would depend on the instruction set.
inline void loadBigEndianWords(const std::uint8_t* bytes, WordVector& words) {
    typedef std::uint8_t ByteVector __attribute__((vector_size(32)));
    ByteVector raw;
    std::memcpy(&raw, bytes, sizeof raw);
    const ByteVector swapped =
        __builtin_shufflevector(raw, raw, 3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12, 19,
                                18, 17, 16, 23, 22, 21, 20, 27, 26, 25, 24, 31, 30, 29, 28);
    std::memcpy(&words, &swapped, sizeof words);
}
#endif

}  // namespace vindle
