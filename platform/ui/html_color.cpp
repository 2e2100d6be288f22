/*
 * Converts between colour texts and Color. Parsing brings both names and hex digits to one packed
 * 0xRRGGBBAA value, which FromRgba splits into channels from 0 to 1. Bad input gives nullopt,
 * never an exception. Writing goes the other way but drops alpha, so a translucent colour does not
 * survive a round trip.
 */
#include "platform/ui/html_color.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <string>

namespace engine {

namespace {

struct NamedColor {
    std::string_view name;
    std::uint32_t rgba;
};

// Keys must be lower case, because ParseHtmlColor lowers the text before comparing.
constexpr NamedColor kNames[] = {
    {"red", 0xFF0000FF},      {"cyan", 0x00FFFFFF},      {"blue", 0x0000FFFF},
    {"darkblue", 0x0000A0FF}, {"lightblue", 0xADD8E6FF}, {"purple", 0x800080FF},
    {"yellow", 0xFFFF00FF},   {"lime", 0x00FF00FF},      {"fuchsia", 0xFF00FFFF},
    {"white", 0xFFFFFFFF},    {"silver", 0xC0C0C0FF},    {"grey", 0x808080FF},
    {"gray", 0x808080FF},     {"black", 0x000000FF},     {"orange", 0xFFA500FF},
    {"brown", 0xA52A2AFF},    {"maroon", 0x800000FF},    {"green", 0x008000FF},
    {"olive", 0x808000FF},    {"navy", 0x000080FF},      {"teal", 0x008080FF},
    {"aqua", 0x00FFFFFF},     {"magenta", 0xFF00FFFF},
};

int HexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    // tolower is undefined for negative values, which a plain char can hold, hence the unsigned
    // cast.
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

Color FromRgba(std::uint32_t rgba) {
    return {static_cast<float>((rgba >> 24) & 0xFF) / 255.0f,
            static_cast<float>((rgba >> 16) & 0xFF) / 255.0f,
            static_cast<float>((rgba >> 8) & 0xFF) / 255.0f,
            static_cast<float>(rgba & 0xFF) / 255.0f};
}

}  // namespace

std::optional<Color> ParseHtmlColor(std::string_view text) {
    if (text.empty()) {
        return std::nullopt;
    }
    if (text.front() != '#') {
        std::string lower(text);
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        for (const NamedColor& named : kNames) {
            if (named.name == lower) {
                return FromRgba(named.rgba);
            }
        }
        return std::nullopt;
    }
    const std::string_view digits = text.substr(1);
    std::uint32_t value = 0;
    // More than eight digits push the first ones out of value, which does no harm since the length
    // switch rejects such texts. A lone "#" skips the loop and is rejected there too.
    for (char c : digits) {
        const int digit = HexDigit(c);
        if (digit < 0) {
            return std::nullopt;
        }
        value = (value << 4) | static_cast<std::uint32_t>(digit);
    }
    // Doubles each digit, highest first: 0xF80 with count 3 becomes 0xFF8800.
    auto widen = [](std::uint32_t nibbles, int count) {  // #RGB(A) -> RRGGBB(AA)
        std::uint32_t wide = 0;
        for (int i = count - 1; i >= 0; --i) {
            const std::uint32_t n = (nibbles >> (4 * i)) & 0xF;
            wide = (wide << 8) | (n << 4) | n;
        }
        return wide;
    };
    switch (digits.size()) {
        // Without alpha digits, the colour moves up a byte and gets alpha 0xFF, fully opaque.
        case 3:
            return FromRgba((widen(value, 3) << 8) | 0xFF);
        case 4:
            return FromRgba(widen(value, 4));
        case 6:
            return FromRgba((value << 8) | 0xFF);
        case 8:
            return FromRgba(value);
        default:
            return std::nullopt;
    }
}

std::string ToHtmlRgb(const Color& color) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (float channel : {color.r, color.g, color.b}) {
        // Clamping keeps the byte within 0 to 255, so both table indexes stay below 16. A channel
        // of 0.5 gives 127.5, rounded to 128 and written "80".
        const int byte = static_cast<int>(std::lround(std::clamp(channel, 0.0f, 1.0f) * 255.0f));
        out += kHex[byte >> 4];
        out += kHex[byte & 0xF];
    }
    return out;
}

}  // namespace engine
