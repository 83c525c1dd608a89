// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <cstring>

// Hot loops over an image's words are built once per instruction set: the same binary runs on any
// x86-64 and takes the AVX2 build where the processor has it (chosen once, when the program
// loads). Other compilers and processors get the one portable build.
#if defined(__GNUC__) && defined(__x86_64__) && defined(__ELF__) && defined(__has_attribute)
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

}  // namespace vindle
