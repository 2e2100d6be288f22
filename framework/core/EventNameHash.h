#pragma once
// The hash a bus looks its event names up by: eight bytes at a time and inline, where the
// standard library hashes byte by byte out of line, which costs a short dispatch as much as
// several handler calls.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

struct EventNameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view name) const noexcept {
        constexpr std::uint64_t kMultiplier = 0x9E3779B97F4A7C15ULL;
        const char* bytes = name.data();
        std::size_t left = name.size();
        std::uint64_t hash = left * kMultiplier;
        for (; left >= sizeof(std::uint64_t); left -= sizeof(std::uint64_t)) {
            std::uint64_t word;
            std::memcpy(&word, bytes, sizeof(word));
            hash = Mix(hash ^ word);
            bytes += sizeof(word);
        }
        if (left > 0) {
            std::uint64_t word = 0;
            for (std::size_t i = 0; i < left; ++i) {
                word |= std::uint64_t{static_cast<unsigned char>(bytes[i])} << (8 * i);
            }
            hash = Mix(hash ^ word);
        }
        return static_cast<std::size_t>(hash);
    }

  private:
    // Spreads every input bit over the whole word (high bits into the low ones the buckets use).
    static std::uint64_t Mix(std::uint64_t value) {
        value *= 0xBF58476D1CE4E5B9ULL;
        return value ^ (value >> 31);
    }
};
