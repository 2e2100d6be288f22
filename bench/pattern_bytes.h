#pragma once
// Reproducible bytes for benchmark content: a seed's xorshift stream.

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

inline std::string Pattern(std::size_t size, std::uint32_t seed) {
    std::string bytes(size, '\0');
    std::uint32_t state = seed | 1;
    for (auto& byte : bytes) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        byte = static_cast<char>(state);
    }
    return bytes;
}

}  // namespace
