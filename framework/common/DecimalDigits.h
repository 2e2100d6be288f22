#pragma once
// Decimal digit strings and the standard number layouts drawn from them: fixed with a number of
// decimals, grouped, and scientific. Rounding is half away from zero on the exact digits, so
// nothing here goes through binary floating point.

#include <string>

// The value ±digits × 10^exponent. digits has no leading zeros; it is empty for zero.
struct DecimalDigits {
    bool negative = false;
    std::string digits;
    int exponent = 0;

    // The shortest digits that read back as the same binary number.
    static DecimalDigits Shortest(double value);
    static DecimalDigits Shortest(float value);
    // Every digit of a binary number's exact value (0.1 is 0.1000000000000000055511151231...).
    static DecimalDigits FromDouble(double value);
    // Sign, coefficient digits, 'E', exponent ("+1234E-2"), as the decimal library writes them.
    static DecimalDigits FromScientific(const std::string& text);

    bool IsZero() const { return digits.empty(); }

    // Rounded half away from zero to `decimals` places after the point (may be negative).
    DecimalDigits RoundedToDecimals(int decimals) const;
    // Cut toward zero to `decimals` places after the point.
    DecimalDigits TruncatedToDecimals(int decimals) const;
    // Rounded half away from zero to `significant` digits.
    DecimalDigits RoundedToSignificant(int significant) const;

    // "-1234.50": exactly `decimals` places, no point when 0, optional ',' groups of three.
    // keepNegativeZero keeps the sign of a negative value that rounds to zero.
    std::string Fixed(int decimals, bool grouped = false, bool keepNegativeZero = false) const;
    // "1.234500E+003": one digit, `precision` decimals, the exponent with a sign and at least
    // `exponentDigits` digits.
    std::string Scientific(int precision, char mark = 'E', int exponentDigits = 3) const;
    // Every digit held, in plain notation ("0.000125", "1500").
    std::string Plain() const;
};
