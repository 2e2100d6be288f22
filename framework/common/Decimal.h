#pragma once
// An exact decimal number: a 128-bit decimal of 34 significant digits (more than the 28 to 29
// that amounts need), with decimal arithmetic throughout, so values far beyond 64-bit integers
// keep their digits and 0.1 is exactly 0.1.

#include <compare>
#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "framework/common/DecimalDigits.h"

class Decimal {
  public:
    constexpr Decimal() = default;  // zero
    template <std::integral T>
    requires(!std::same_as<T, bool>) Decimal(T value)
        : Decimal(std::is_signed_v<T> ? FromInt64(static_cast<std::int64_t>(value))
                                      : FromUInt64(static_cast<std::uint64_t>(value))) {}

    // Plain decimal text: optional white space, an optional sign, digits with an optional '.'
    // and fraction ("-12.50", " 3 "). Digits beyond the 34th are rounded. Parse throws
    // std::invalid_argument naming the text, or std::overflow_error for a number too large for
    // the type; TryParse answers nothing for both.
    static Decimal Parse(std::string_view text);
    static std::optional<Decimal> TryParse(std::string_view text);
    // The 34-digit decimal nearest to a binary number; NaN and the infinities throw
    // std::domain_error, so no decimal is ever anything but a number.
    static Decimal FromDouble(double value);
    // 10^exponent, exactly.
    static Decimal Pow10(int exponent);

    // Overflow and division by zero throw std::overflow_error and std::domain_error.
    friend Decimal operator+(const Decimal& a, const Decimal& b);
    friend Decimal operator-(const Decimal& a, const Decimal& b);
    friend Decimal operator*(const Decimal& a, const Decimal& b);
    friend Decimal operator/(const Decimal& a, const Decimal& b);
    Decimal operator-() const;
    Decimal& operator+=(const Decimal& other) { return *this = *this + other; }
    Decimal& operator-=(const Decimal& other) { return *this = *this - other; }
    Decimal& operator*=(const Decimal& other) { return *this = *this * other; }
    Decimal& operator/=(const Decimal& other) { return *this = *this / other; }

    friend bool operator==(const Decimal& a, const Decimal& b);
    friend std::strong_ordering operator<=>(const Decimal& a, const Decimal& b);

    // Rounded half away from zero to `decimals` places.
    Decimal Round(int decimals = 0) const;
    // The whole part, cut toward zero.
    Decimal Truncate() const;

    // Rounded half away from zero to `decimals` places, no point when 0, no grouping.
    std::string ToFixed(int decimals) const;
    // Every digit held, in plain notation.
    std::string ToString() const;
    DecimalDigits Digits() const;
    float ToFloat() const;
    double ToDouble() const;
    // The whole part; throws std::overflow_error outside 64 bits.
    std::int64_t ToInt64() const;

  private:
    friend struct DecimalAccess;
    static Decimal FromInt64(std::int64_t value);
    static Decimal FromUInt64(std::uint64_t value);

    // The library's 128-bit encoding, low word first; the default is zero with exponent 0.
    std::uint64_t low_ = 0;
    std::uint64_t high_ = 0x3040000000000000ULL;
};
