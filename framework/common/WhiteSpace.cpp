/*
 * Tells white space by code point and trims it from both ends of a UTF-8 text; the result is a
 * view into the caller's bytes and must not outlive them.
 */
#include "framework/common/WhiteSpace.h"

#include "platform/ui/utf8.h"

namespace {

bool IsContinuation(char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

// The byte length of the white-space character that ends the text, or 0.
std::size_t TrailingSpaceLength(std::string_view text) {
    // The text must not be empty, or the subtraction wraps; Trim checks this before each call.
    std::size_t start = text.size() - 1;
    // A UTF-8 character has at most four bytes, so three steps back suffice; U+3000 (E3 80 80)
    // takes two.
    while (start > 0 && text.size() - start < 4 && IsContinuation(text[start])) {
        --start;
    }
    std::size_t at = start;
    const char32_t code = engine::utf8::Next(text, at);
    // The decoded character must end exactly at the text's end, or stray bytes behind a space
    // would be cut with it.
    return at == text.size() && WhiteSpace::Is(code) ? text.size() - start : 0;
}

}  // namespace

bool WhiteSpace::Is(char32_t code) {
    switch (code) {
        case U'\t':
        case U'\n':
        case U'\v':
        case U'\f':
        case U'\r':
        case U' ':
        case U'\u0085':
        case U'\u00A0':
        case U'\u1680':
        case U'\u2028':
        case U'\u2029':
        case U'\u202F':
        case U'\u205F':
        case U'\u3000':
            return true;
        default:
            return code >= U'\u2000' && code <= U'\u200A';
    }
}

std::string_view WhiteSpace::Trim(std::string_view text) {
    while (!text.empty()) {
        std::size_t at = 0;
        if (!Is(engine::utf8::Next(text, at))) {
            break;
        }
        text.remove_prefix(at);
    }
    while (!text.empty()) {
        const std::size_t length = TrailingSpaceLength(text);
        if (length == 0) {
            break;
        }
        text.remove_suffix(length);
    }
    return text;
}
