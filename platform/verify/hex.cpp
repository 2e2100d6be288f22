/*
 * Converts between bytes and hexadecimal text, two digits a byte with the high half first; Parse
 * reads back what Text writes, and upper case too.
 */
#include "platform/verify/hex.h"

namespace engine::hex {

namespace {

int Digit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

}  // namespace

std::string Text(std::span<const std::uint8_t> bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(2 * bytes.size());
    for (const std::uint8_t byte : bytes) {
        text.push_back(kDigits[byte >> 4]);
        text.push_back(kDigits[byte & 15]);
    }
    return text;
}

bool Parse(std::string_view text, std::span<std::uint8_t> out) {
    // This keeps both indexes below inside text, and it refuses odd lengths.
    if (text.size() != 2 * out.size()) {
        return false;
    }
    for (std::size_t i = 0; i < out.size(); ++i) {
        const int high = Digit(text[2 * i]);
        const int low = Digit(text[2 * i + 1]);
        if (high < 0 || low < 0) {
            // Earlier bytes of out are already overwritten here, so its content counts only after
            // true.
            return false;
        }
        // "4a" gives 4 * 16 + 10 = 74.
        out[i] = static_cast<std::uint8_t>(high * 16 + low);
    }
    return true;
}

}  // namespace engine::hex
