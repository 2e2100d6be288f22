/*
 * Turns UTF-8 bytes into code points and back. Next does the decoding, and Length and Prefix step
 * through a text with it, so they count malformed input exactly as decoding yields it. Append goes
 * the other way, one code point at a time.
 */
#include "platform/ui/utf8.h"

namespace engine::utf8 {

namespace {
constexpr char32_t kReplacement = 0xFFFD;

bool IsContinuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}
}  // namespace

// at must be below text.size(), since the lead byte is read without a check.
char32_t Next(std::string_view text, std::size_t& at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    std::size_t length = 0;
    char32_t code = 0;
    char32_t minimum = 0;
    if (lead < 0x80) {
        ++at;
        return lead;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2, code = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, code = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, code = lead & 0x07, minimum = 0x10000;
    } else {
        ++at;
        return kReplacement;
    }
    // A sequence cut off by the end gives up only its lead byte: E2 82 at the end of a text
    // decodes as two replacements.
    if (at + length > text.size()) {
        ++at;
        return kReplacement;
    }
    for (std::size_t i = 1; i < length; ++i) {
        const auto byte = static_cast<unsigned char>(text[at + i]);
        // Stepping past the lead alone keeps the byte that broke the sequence: E2 41 gives a
        // replacement, then 'A'.
        if (!IsContinuation(byte)) {
            ++at;
            return kReplacement;
        }
        code = (code << 6) | (byte & 0x3F);
    }
    at += length;
    // Overlong forms, surrogates and values past 10FFFF end here with the whole sequence consumed:
    // C0 AF yields 2F, below the minimum 80, so two bytes become one replacement.
    if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
        return kReplacement;
    }
    return code;
}

std::size_t Length(std::string_view text) {
    std::size_t count = 0;
    for (std::size_t at = 0; at < text.size(); ++count) {
        Next(text, at);
    }
    return count;
}

// The result views the same memory as text and ends between decoded code points; a count past the
// end gives the whole text.
std::string_view Prefix(std::string_view text, std::size_t count) {
    std::size_t at = 0;
    for (std::size_t i = 0; i < count && at < text.size(); ++i) {
        Next(text, at);
    }
    return text.substr(0, at);
}

void Append(std::string& out, char32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

}  // namespace engine::utf8
