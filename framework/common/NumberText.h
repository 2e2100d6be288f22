#pragma once
// Locale-free number texts shared by the tables, the string helpers and the unit formatter.
// Integers take an optional sign and white space around them; floats use '.' as the decimal
// point whatever the device's locale.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

class NumberText {
  public:
    // White space as the parsers understand it (blank, tab, line feed, carriage return, form
    // feed, vertical tab).
    static bool IsBlank(char c);
    static std::string_view Trim(std::string_view text);

    // Nothing when the text spells no number of that type (out of range included).
    static std::optional<std::int32_t> ToInt32(std::string_view text);
    static std::optional<std::int64_t> ToInt64(std::string_view text);
    static std::optional<float> ToFloat(std::string_view text);
    static std::optional<double> ToDouble(std::string_view text);

    // The whole part of a binary number, cut toward zero. NaN throws std::invalid_argument, a
    // value outside 64-bit integers (infinities included) std::out_of_range.
    static std::int64_t WholePart(double value);

    // At least `width` digits, zeros in front, and a minus sign before them ("-05").
    static std::string Padded(std::int64_t value, int width);
};
