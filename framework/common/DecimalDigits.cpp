/*
 * Keeps a number as a sign, a string of digits and a power of ten, and does the rounding and
 * layout on those characters, so no binary arithmetic adds an error. Doubles, floats and decimal
 * text pass through FromScientific, which normalizes: no zeros at either end, and no digits at all
 * for zero. The rounding methods work out how many leading digits survive and leave the rest to
 * KeepDigits. Fixed and Scientific round first and then place the point, padding with zeros.
 */
#include "framework/common/DecimalDigits.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <stdexcept>

namespace {

// Drops leading zeros and moves trailing zeros into the exponent.
void Normalize(DecimalDigits& number) {
    // "00120" with exponent -1 becomes "12" with exponent 0, the same value. Zeros alone become an
    // empty string with exponent 0; the sign is left as it was.
    const std::size_t first = number.digits.find_first_not_of('0');
    if (first == std::string::npos) {
        number.digits.clear();
        number.exponent = 0;
        return;
    }
    number.digits.erase(0, first);
    const std::size_t last = number.digits.find_last_not_of('0');
    number.exponent += static_cast<int>(number.digits.size() - 1 - last);
    number.digits.resize(last + 1);
}

// Keeps the first `keep` digits (keep may be 0 or negative: nothing kept), rounding half away
// from zero on the first dropped one unless cut.
DecimalDigits KeepDigits(const DecimalDigits& number, long keep, bool cut = false) {
    // For 19.96, "1996" with exponent -2, keeping 3 digits gives "199" with exponent -1. The
    // dropped 6 rounds up and the carry runs through both nines to "200", which is normalized to
    // "2" with exponent 1, or 20.
    const long size = static_cast<long>(number.digits.size());
    if (keep >= size) {
        return number;
    }
    DecimalDigits result = number;
    result.exponent += static_cast<int>(size - std::max(keep, 0L));
    // With keep 0 the first digit decides, so 0.7 to no decimals becomes 1. With a negative keep
    // the first dropped place is a zero in front of the digits, so 0.07 becomes 0.
    const bool roundUp = !cut && keep >= 0 && number.digits[keep] >= '5';
    result.digits.resize(std::max(keep, 0L));
    if (roundUp) {
        long i = keep - 1;
        while (i >= 0 && result.digits[i] == '9') {
            result.digits[i] = '0';
            --i;
        }
        if (i >= 0) {
            ++result.digits[i];
        } else {
            // The carry ran off the front, or nothing was kept. The new digit makes the string
            // longer, so the exponent stays right.
            result.digits.insert(result.digits.begin(), '1');
        }
    }
    Normalize(result);
    result.negative = number.negative;
    return result;
}

void AppendGrouped(std::string& out, const std::string& integer) {
    for (std::size_t i = 0; i < integer.size(); ++i) {
        // A comma goes where the number of digits left is a multiple of three: "1234567" gets one
        // before the 2 and one before the 5. The test for i > 0 keeps "123" from starting with
        // one.
        if (i > 0 && (integer.size() - i) % 3 == 0) {
            out += ',';
        }
        out += integer[i];
    }
}

}  // namespace

DecimalDigits DecimalDigits::FromDouble(double value) {
    DecimalDigits number;
    if (!std::isfinite(value)) {
        throw std::domain_error("not a finite number");
    }
    if (value == 0) {
        // -0.0 compares equal to 0, so the sign has to be taken from the sign bit.
        number.negative = std::signbit(value);
        return number;
    }
    // m x 2^-k has exactly k decimals, so that many fixed decimals are the exact value: at most
    // 1074 (the smallest subnormal) after at most 309 integer digits.
    int binaryExponent = 0;
    // frexp puts the value's magnitude at a fraction in [0.5, 1) times 2^e, so the lowest of its
    // 53 bits is worth 2^(e-53) and 53-e decimals are enough. For 1.0, e is 1 and 52 decimals are
    // written; the surplus zeros go in normalizing.
    std::frexp(value, &binaryExponent);
    const int decimals = std::clamp(53 - binaryExponent, 0, 1074);
    // A sign, 309 integer digits, the point and 1074 decimals make 1385 characters, so to_chars
    // cannot run out of room.
    std::array<char, 1400> buffer;
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                      std::chars_format::fixed, decimals);
    return FromScientific(std::string(buffer.data(), result.ptr));
}

namespace {

// Without a precision, to_chars writes the fewest digits that read back as the same T. Float needs
// its own instance: 0.1f gives the single digit 1, but widened to double first it would give
// 0.10000000149011612.
template <class T>
DecimalDigits ShortestOf(T value) {
    if (!std::isfinite(value)) {
        throw std::domain_error("not a finite number");
    }
    char buffer[64];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    DecimalDigits number = DecimalDigits::FromScientific(std::string(buffer, result.ptr));
    number.negative = std::signbit(value);
    return number;
}

}  // namespace

DecimalDigits DecimalDigits::Shortest(double value) {
    return ShortestOf(value);
}

DecimalDigits DecimalDigits::Shortest(float value) {
    return ShortestOf(value);
}

// For "1.25e+3" the digits are "125" and two of them follow the point, so the exponent is 3-2=1,
// or 1250. Text without an exponent, as FromDouble passes, works the same way. Other characters
// are taken as digits unchecked, so the text must be a well-formed number.
DecimalDigits DecimalDigits::FromScientific(const std::string& text) {
    DecimalDigits number;
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        number.negative = text[i] == '-';
        ++i;
    }
    int pointShift = 0;
    bool afterPoint = false;
    for (; i < text.size() && text[i] != 'E' && text[i] != 'e'; ++i) {
        if (text[i] == '.') {
            afterPoint = true;
        } else {
            number.digits += text[i];
            pointShift += afterPoint ? 1 : 0;
        }
    }
    if (i < text.size()) {
        const char* begin = text.data() + i + 1;
        // from_chars takes a leading '-' but not a '+'.
        if (*begin == '+') {
            ++begin;
        }
        std::from_chars(begin, text.data() + text.size(), number.exponent);
    }
    number.exponent -= pointShift;
    Normalize(number);
    return number;
}

DecimalDigits DecimalDigits::RoundedToDecimals(int decimals) const {
    if (IsZero()) {
        return *this;
    }
    // Digits at or above 10^-decimals are kept.
    const long keep = static_cast<long>(digits.size()) + exponent + decimals;
    // 12.345 is "12345" with exponent -3; for 2 decimals 5-3+2=4 digits stay and the dropped 5
    // rounds it to 12.35. Negative decimals round to the left of the point.
    return KeepDigits(*this, keep);
}

DecimalDigits DecimalDigits::TruncatedToDecimals(int decimals) const {
    if (IsZero()) {
        return *this;
    }
    return KeepDigits(*this, static_cast<long>(digits.size()) + exponent + decimals, true);
}

DecimalDigits DecimalDigits::RoundedToSignificant(int significant) const {
    // The first digit is never zero once normalized, so the count of significant digits is the
    // count to keep.
    return IsZero() ? *this : KeepDigits(*this, significant);
}

std::string DecimalDigits::Fixed(int decimals, bool grouped, bool keepNegativeZero) const {
    const DecimalDigits rounded = RoundedToDecimals(decimals);
    std::string integer;
    // Starts as all zeros, so places the digits don't reach are already padded. After the rounding
    // no digit lies below the last decimal, which keeps the index in the loop below in range.
    std::string fraction(static_cast<std::size_t>(std::max(decimals, 0)), '0');
    if (!rounded.IsZero()) {
        const long size = static_cast<long>(rounded.digits.size());
        // 1234.5 is "12345" with exponent -1: 4 integer digits, and the 5 goes to fraction index
        // 0, giving "1234.50" for 2 decimals. For 0.05 the count is -1, so the 5 goes to index 1
        // and a zero stays before it.
        const long integerDigits = size + rounded.exponent;  // digits left of the point
        if (integerDigits > 0) {
            integer =
                rounded.digits.substr(0, static_cast<std::size_t>(std::min(integerDigits, size)));
            // Puts back the zeros that normalizing moved into the exponent: 1200 is held as "12"
            // with exponent 2.
            if (rounded.exponent > 0) {
                integer.append(static_cast<std::size_t>(rounded.exponent), '0');
            }
        }
        for (long i = std::max(integerDigits, 0L); i < size; ++i) {
            fraction[static_cast<std::size_t>(i - integerDigits)] =
                rounded.digits[static_cast<std::size_t>(i)];
        }
    }
    if (integer.empty()) {
        integer.push_back('0');
    }
    std::string out;
    // -0.004 to 2 decimals rounds to zero and prints "0.00", or "-0.00" when keepNegativeZero is
    // set.
    if (negative && (!rounded.IsZero() || keepNegativeZero)) {
        out += '-';
    }
    if (grouped) {
        AppendGrouped(out, integer);
    } else {
        out += integer;
    }
    if (!fraction.empty()) {
        out += '.';
        out += fraction;
    }
    return out;
}

std::string DecimalDigits::Scientific(int precision, char mark, int exponentDigits) const {
    const DecimalDigits rounded = RoundedToSignificant(precision + 1);
    std::string mantissa = rounded.IsZero() ? "0" : rounded.digits;
    // Must be worked out before the mantissa is padded, since it depends on the number of real
    // digits. 1234 with precision 2 is "123" with exponent 1, so the power is 1+3-1=3 and the text
    // "1.23E+003" for mark 'E' and three exponent digits.
    const int exponent =
        rounded.IsZero() ? 0 : rounded.exponent + static_cast<int>(mantissa.size()) - 1;
    mantissa.resize(static_cast<std::size_t>(precision + 1), '0');
    // Unlike Fixed, this keeps the sign of a negative zero.
    std::string out = negative ? "-" : "";
    out += mantissa[0];
    if (precision > 0) {
        out += '.';
        out.append(mantissa, 1);
    }
    out += mark;
    out += exponent < 0 ? '-' : '+';
    std::string power = std::to_string(std::abs(exponent));
    if (static_cast<int>(power.size()) < exponentDigits) {
        out.append(static_cast<std::size_t>(exponentDigits) - power.size(), '0');
    }
    out += power;
    return out;
}

std::string DecimalDigits::Plain() const {
    // Asks for just as many decimals as there are digits below the point, so Fixed has nothing to
    // round: "125" with exponent -2 gives "1.25".
    const int decimals = exponent < 0 ? -exponent : 0;
    return Fixed(decimals);
}
