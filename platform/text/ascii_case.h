#pragma once
// Comparing names and digests without regard to case, for ASCII letters only: file names in
// version files and hex digests are compared this way, whatever their other bytes are.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/text/byte_masks.h"
#include "platform/text/word_hash.h"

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
    const std::uint64_t capitals = BytesBelow(word, 'Z' + 1) & ~BytesBelow(word, 'A');
    return word | (capitals >> 2);
}

// A hash equal for two texts that are equal ignoring case, without a folded copy.
inline std::size_t FoldedAsciiHash(std::string_view text) {
    return HashWords(text, [](std::uint64_t word) { return LowerAsciiWord(word); });
}

}  // namespace engine
