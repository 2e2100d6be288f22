#pragma once
// Small ASCII text checks for addresses and header lines, which are case-insensitive ASCII.

#include <cstdint>
#include <optional>
#include <string_view>

namespace engine {

// Whether text starts with lowerPrefix (given in lower case), ignoring the case of text.
bool StartsWithNoCase(std::string_view text, std::string_view lowerPrefix);

// Whether text equals lower (given in lower case), ignoring the case of text.
inline bool EqualsNoCase(std::string_view text, std::string_view lower) {
    return text.size() == lower.size() && StartsWithNoCase(text, lower);
}

// text without the blanks (spaces, tabs, line ends) at either end.
std::string_view TrimBlanks(std::string_view text);

// A decimal number of digits only that fits 64 bits; nothing otherwise.
std::optional<std::uint64_t> ParseDecimal(std::string_view text);

}  // namespace engine
