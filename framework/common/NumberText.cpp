/*
 * Reads and writes numbers without the device's locale by building on std::from_chars. The typed
 * functions choose between an integer and a real template; both trim blanks, handle the signs that
 * from_chars does not take, and require the whole text to be used up. Text that is no number gives
 * an empty optional, whereas WholePart throws for values it cannot convert.
 */
#include "framework/common/NumberText.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <stdexcept>
#include <system_error>

namespace {

// Whether a number that the parser found out of range was too large rather than too small: the
// decimal exponent of its first significant digit, read from the text.
bool ExceedsOne(std::string_view digits) {
    // Places the number as 0.d times ten to this power: "1234.5" gives 4 and "0.005" gives -2.
    // With the written exponent added, "1e400" comes to 401, too large, while "0.001e-400" comes
    // to -402, too small.
    long position = 0;  // decimal exponent of the first significant digit, plus one
    bool seenPoint = false;
    bool seenSignificant = false;
    std::size_t i = 0;
    for (; i < digits.size() && digits[i] != 'e' && digits[i] != 'E'; ++i) {
        const char c = digits[i];
        if (c == '.') {
            seenPoint = true;
        } else if (!seenSignificant && c == '0') {
            position -= seenPoint ? 1 : 0;
        } else if (!seenSignificant) {
            seenSignificant = true;
            position += seenPoint ? 0 : 1;
        } else if (!seenPoint) {
            ++position;
        }
    }
    long exponent = 0;
    if (i < digits.size()) {
        // from_chars takes no leading '+', so it is stepped over. Reading the character after the
        // 'e' is in bounds because the parser has already accepted the whole text, exponent digits
        // included.
        std::from_chars(digits.data() + i + 1 + (digits[i + 1] == '+' ? 1 : 0),
                        digits.data() + digits.size(), exponent);
    }
    return position + exponent > 0;
}

template <class T>
std::optional<T> ParseInteger(std::string_view text) {
    text = NumberText::Trim(text);
    // from_chars knows '-' but not '+'. Once the plus is removed, "+-5" would read as -5, so that
    // pair is refused.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && text.front() == '-') {
            return std::nullopt;
        }
    }
    T value{};
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    // "12x" stops before the end, and 2147483648 sets the error for a 32-bit type; both count as
    // no number.
    if (text.empty() || error != std::errc() || stop != end) {
        return std::nullopt;
    }
    return value;
}

// Digits, an optional fraction and an optional exponent; no "inf", "nan" or hexadecimal forms.
template <class T>
std::optional<T> ParseReal(std::string_view text) {
    text = NumberText::Trim(text);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // With one sign removed, the text must go on with a digit or a point. This keeps out "--5",
    // "inf" and "nan", which from_chars could otherwise accept.
    if (text.empty() ||
        !(std::isdigit(static_cast<unsigned char>(text.front())) || text.front() == '.')) {
        return std::nullopt;
    }
    T value{};
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value, std::chars_format::general);
    // An out-of-range result passes this test because it covers both overflow and underflow, which
    // are told apart next. "0x10" fails here: parsing stops at the 'x'.
    if (stop != end || (error != std::errc() && error != std::errc::result_out_of_range)) {
        return std::nullopt;
    }
    if (error == std::errc::result_out_of_range) {
        if (ExceedsOne(text)) {
            return std::nullopt;  // too large for the type
        }
        value = 0;  // underflow reads as zero
    }
    // The sign is put back last, so "-0" and a negative underflow give negative zero.
    return negative ? -value : value;
}

}  // namespace

bool NumberText::IsBlank(char c) {
    // A fixed set, because std::isspace depends on the locale.
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

std::string_view NumberText::Trim(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && IsBlank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

std::optional<std::int32_t> NumberText::ToInt32(std::string_view text) {
    return ParseInteger<std::int32_t>(text);
}

std::optional<std::int64_t> NumberText::ToInt64(std::string_view text) {
    return ParseInteger<std::int64_t>(text);
}

std::optional<float> NumberText::ToFloat(std::string_view text) {
    return ParseReal<float>(text);
}

std::optional<double> NumberText::ToDouble(std::string_view text) {
    return ParseReal<double>(text);
}

std::string NumberText::Padded(std::int64_t value, int width) {
    // Negating in unsigned arithmetic also covers the lowest 64-bit value, whose magnitude
    // 9223372036854775808 does not fit the signed type.
    const std::uint64_t magnitude =
        value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    std::string digits = std::to_string(magnitude);
    // Compared as int so that a negative width adds nothing; as an unsigned size it would be huge.
    // Longer numbers are not cut: 123 at width 2 stays "123".
    if (static_cast<int>(digits.size()) < width) {
        digits.insert(0, static_cast<std::size_t>(width) - digits.size(), '0');
    }
    return value < 0 ? "-" + digits : digits;
}

std::int64_t NumberText::WholePart(double value) {
    if (std::isnan(value)) {
        throw std::invalid_argument("NaN has no whole part");
    }
    constexpr double kLimit = 9223372036854775808.0;  // 2^63, exact in binary
    // The bounds are uneven because -2^63 fits in 64 bits and 2^63 does not. The check must
    // precede the cast, which is undefined for values out of range. -2.7 gives -2.
    if (!(value >= -kLimit && value < kLimit)) {
        throw std::out_of_range(std::to_string(value) + " is outside 64-bit integers");
    }
    return static_cast<std::int64_t>(std::trunc(value));
}
