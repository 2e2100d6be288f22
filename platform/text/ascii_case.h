#pragma once
// Comparing names and digests without regard to case, for ASCII letters only: file names in
// version files and hex digests are compared this way, whatever their other bytes are.

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace engine {

inline char LowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c;
}

// The text with its ASCII capitals made small: equal for two texts that are equal ignoring case.
inline std::string FoldedAscii(std::string_view text) {
    std::string folded(text);
    for (char& c : folded) {
        c = LowerAscii(c);
    }
    return folded;
}

inline bool EqualIgnoringAsciiCase(std::string_view left, std::string_view right) {
    if (left.size() != right.size()) {
        return false;
    }
    for (std::size_t i = 0; i < left.size(); ++i) {
        if (LowerAscii(left[i]) != LowerAscii(right[i])) {
            return false;
        }
    }
    return true;
}

// Eight bytes with their ASCII capitals made small, all at once.
inline std::uint64_t LowerAsciiWord(std::uint64_t word) {
    constexpr std::uint64_t kOnes = 0x0101010101010101ull;
    // Each byte's low seven bits plus an offset sets its top bit from 'A' on, or past 'Z'; no
    // sum carries into the next byte.
    const std::uint64_t low = word & (0x7f * kOnes);
    const std::uint64_t fromA = low + (0x80 - 'A') * kOnes;
    const std::uint64_t pastZ = low + (0x80 - 'Z' - 1) * kOnes;
    const std::uint64_t capitals = fromA & ~pastZ & ~word & (0x80 * kOnes);
    return word | (capitals >> 2);
}

// A hash equal for two texts that are equal ignoring case, taken eight bytes a step without a
// folded copy: a version file's every name may be hashed so.
inline std::size_t FoldedAsciiHash(std::string_view text) {
    constexpr std::uint64_t kMultiplier = 0x9e3779b97f4a7c15ull;
    std::uint64_t hash = (text.size() + 1) * kMultiplier;
    const auto mix = [&hash](std::uint64_t word) {
        hash = (hash ^ LowerAsciiWord(word)) * kMultiplier;
        hash ^= hash >> 32;
    };
    std::size_t at = 0;
    for (; at + sizeof(std::uint64_t) <= text.size(); at += sizeof(std::uint64_t)) {
        std::uint64_t word;
        std::memcpy(&word, text.data() + at, sizeof word);
        mix(word);
    }
    if (at < text.size()) {
        std::uint64_t word = 0;
        std::memcpy(&word, text.data() + at, text.size() - at);
        mix(word);
    }
    return static_cast<std::size_t>(hash);
}

}  // namespace engine
