#pragma once
// Tests of eight bytes at once: each answers in the top bit of every byte of a word, and no sum
// carries from one byte into the next.

#include <cstdint>

namespace engine {

inline constexpr std::uint64_t kEveryByte = 0x0101010101010101ull;

// The top bit of each byte of word below limit (at most 0x80), exactly: the low seven bits plus
// the distance to 0x80 reach the top bit from limit on, and a byte with its top bit set is not
// below.
constexpr std::uint64_t BytesBelow(std::uint64_t word, unsigned limit) {
    constexpr std::uint64_t kLows = 0x7f * kEveryByte;
    return ~(((word & kLows) + (0x80 - limit) * kEveryByte) | word | kLows);
}

constexpr std::uint64_t BytesEqual(std::uint64_t word, unsigned char byte) {
    return BytesBelow(word ^ (byte * kEveryByte), 1);
}

}  // namespace engine
