#pragma once
// A hash of a text taken eight bytes a step, each word passed through fold first: quick for the
// names of a version file, where every name of 100,000 is hashed.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace engine {

template <class Fold>
std::size_t HashWords(std::string_view text, Fold fold) {
    constexpr std::uint64_t kMultiplier = 0x9e3779b97f4a7c15ull;
    std::uint64_t hash = (text.size() + 1) * kMultiplier;
    const auto mix = [&](std::uint64_t word) {
        hash = (hash ^ fold(word)) * kMultiplier;
        // The product's high bits reach the low ones, which pick a table's slot.
        hash ^= hash >> 32;
    };
    std::size_t at = 0;
    for (; at + sizeof(std::uint64_t) <= text.size(); at += sizeof(std::uint64_t)) {
        std::uint64_t word;
        std::memcpy(&word, text.data() + at, sizeof word);
        mix(word);
    }
    if (at < text.size()) {
        // Byte by byte: a copy of a length not known here is a library call, which costs a short
        // name more than its whole hash.
        std::uint64_t word = 0;
        for (std::size_t i = 0; at + i < text.size(); ++i) {
            word |= std::uint64_t{static_cast<unsigned char>(text[at + i])} << (8 * i);
        }
        mix(word);
    }
    return static_cast<std::size_t>(hash);
}

inline std::size_t HashWords(std::string_view text) {
    return HashWords(text, [](std::uint64_t word) { return word; });
}

}  // namespace engine
