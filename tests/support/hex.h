/*
 * Hex turns blank-separated tokens into bytes and ToHex prints bytes back as upper-case pairs, so
 * the two undo each other.
 */
#pragma once
// Bytes written as hexadecimal text ("01 FF"), for tables of expected bytes.

#include <cstdint>
#include <cstdio>
#include <span>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace test {

inline std::vector<std::uint8_t> Hex(std::string_view text) {
    std::vector<std::uint8_t> bytes;
    std::istringstream in{std::string(text)};
    std::string pair;
    while (in >> pair) {
        // Each token gives one byte, so "01FF" without a blank yields just FF; a token with no
        // leading hex digits makes stoul throw.
        bytes.push_back(static_cast<std::uint8_t>(std::stoul(pair, nullptr, 16)));
    }
    return bytes;
}

inline std::string ToHex(std::span<const std::uint8_t> bytes) {
    std::string text;
    char pair[4];
    for (const std::uint8_t byte : bytes) {
        std::snprintf(pair, sizeof pair, "%02X", byte);
        // The blank goes before every pair but the first, so no bytes give an empty string.
        if (!text.empty()) {
            text += ' ';
        }
        text += pair;
    }
    return text;
}

}  // namespace test
