/*
 * Writes one argument as text in two stages: the stored value becomes exact or shortest decimal
 * digits, and a layout is then drawn from those digits. AppendTo first deals with the values that
 * ignore formats, then sends custom formats to AppendCustom and parses standard ones with
 * ParseFormat. Integers have their own path for hexadecimal and plain digits; their other layouts,
 * and those of decimals and binary numbers, meet in Real. WantsShortest must be asked before a
 * binary number is turned into digits, because the choice of digits depends on the layout.
 */
#include "framework/common/FormatArg.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "framework/common/CustomNumberFormat.h"
#include "framework/common/DecimalDigits.h"

namespace {

struct StandardFormat {
    char letter = 'G';  // upper case
    bool lower = false;
    // Kept apart from 0: "F0" asks for no decimals, while a plain "F" falls back to two.
    int precision = -1;  // none given
};

// Accepts one known letter followed by at most two digits, so the precision never exceeds 99; "x8"
// gives letter X, lower true and precision 8. An empty format gives the defaults, a G without
// precision.
StandardFormat ParseFormat(std::string_view format) {
    StandardFormat parsed;
    if (format.empty()) {
        return parsed;
    }
    const char letter = format.front();
    const char upper = static_cast<char>(letter >= 'a' && letter <= 'z' ? letter - 32 : letter);
    const std::string_view known = "DXFNEPGR";
    bool valid = known.find(upper) != std::string_view::npos && format.size() <= 3;
    int precision = -1;
    if (valid && format.size() > 1) {
        const auto [end, error] =
            std::from_chars(format.data() + 1, format.data() + format.size(), precision);
        // from_chars accepts a leading minus and stops quietly at the first character that is not
        // a digit, so both the sign and the end position have to be checked.
        valid = error == std::errc() && end == format.data() + format.size() && format[1] != '-' &&
                format[1] != '+';
    }
    if (!valid) {
        throw FormatError("unsupported number format '" + std::string(format) + "'");
    }
    parsed.letter = upper;
    parsed.lower = letter != upper;
    parsed.precision = precision;
    return parsed;
}

// The sign travels apart from the magnitude, so the most negative 64-bit integer, whose magnitude
// does not fit a signed one, can be held too.
DecimalDigits IntegerDigits(bool negative, std::uint64_t magnitude) {
    DecimalDigits digits = DecimalDigits::FromScientific(std::to_string(magnitude));
    digits.negative = negative;
    return digits;
}

// The general layout: plain notation unless the exponent reaches `threshold` digits or the
// number is below 0.0001 (exponent below -4), then "1.5E+20" with a two-digit exponent at least.
std::string General(const DecimalDigits& digits, int threshold, bool lower) {
    // Zero has no digits, so the exponent and the precision below could not be worked out from
    // their count.
    if (digits.IsZero()) {
        return digits.negative ? "-0" : "0";
    }
    // The power of ten of the first digit: digits "15" with exponent 19 give 19 + 2 - 1 = 20,
    // written as 1.5E+20.
    const int exponent = digits.exponent + static_cast<int>(digits.digits.size()) - 1;
    if (exponent >= threshold || exponent < -4) {
        // One digit stands before the point, so a precision of the digit count less one writes
        // them all without rounding.
        std::string text =
            digits.Scientific(static_cast<int>(digits.digits.size()) - 1, lower ? 'e' : 'E', 2);
        return text;
    }
    return digits.Plain();
}

std::string Hex(std::uint64_t bits, int precision, bool lower) {
    char buffer[32];
    // to_chars adds no terminating zero, so the text is built from the returned end. 64 bits need
    // at most 16 characters.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, bits, 16);
    std::string text(buffer, result.ptr);
    if (!lower) {
        std::transform(text.begin(), text.end(), text.begin(),
                       [](char c) { return c >= 'a' ? c - 32 : c; });
    }
    // The size is cast to int because precision is -1 when none was given; in an unsigned
    // comparison that would be a huge number.
    if (static_cast<int>(text.size()) < precision) {
        text.insert(0, static_cast<std::size_t>(precision) - text.size(), '0');
    }
    return text;
}

std::string Percent(DecimalDigits digits, int precision, bool keepNegativeZero) {
    // Raising the exponent by 2 multiplies by 100 without touching the digits: 0.1234 is "1234"
    // with exponent -4, becomes exponent -2, and "P1" writes 12.3 %.
    if (!digits.IsZero()) {
        digits.exponent += 2;
    }
    return digits.Fixed(precision < 0 ? 2 : precision, true, keepNegativeZero) + " %";
}

// The general layout without a precision writes the shortest digits that read back as the
// same number; every other layout rounds the exact ones.
bool WantsShortest(const StandardFormat& format) {
    // "G0" counts as a G without precision here, as it does in Real.
    return format.letter == 'R' || (format.letter == 'G' && format.precision <= 0);
}

// F, N, E, P and G on the digits WantsShortest asks for; `threshold` is the general layout's
// default.
std::string Real(const DecimalDigits& digits, const StandardFormat& format, bool floating,
                 int threshold) {
    switch (format.letter) {
        case 'F':
            return digits.Fixed(format.precision < 0 ? 2 : format.precision, false, floating);
        case 'N':
            return digits.Fixed(format.precision < 0 ? 2 : format.precision, true, floating);
        case 'E':
            return digits.Scientific(format.precision < 0 ? 6 : format.precision,
                                     format.lower ? 'e' : 'E', 3);
        case 'P':
            return Percent(digits, format.precision, floating);
        // Only G and R get here: D and X are written or refused in AppendTo before Real is called.
        default:
            if (format.precision > 0 && format.letter == 'G') {
                // Precision doubles as the threshold: "G3" rounds 1234.5 to three digits, its
                // exponent 3 reaches 3, and the text is 1.23E+03.
                return General(digits.RoundedToSignificant(format.precision), format.precision,
                               format.lower);
            }
            // The threshold grows with the digit count, so a whole number whose digits are all
            // held stays plain: 1234567890123456 has 16 digits and exponent 15, which would reach
            // the double's threshold of 15 but not 16.
            return General(digits, std::max(threshold, static_cast<int>(digits.digits.size())),
                           format.lower);
    }
}

std::uint64_t Magnitude(std::int64_t value) {
    // The subtraction is done unsigned, where wrapping is defined; negating the most negative
    // value as a signed number would overflow.
    return value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
}

// NaN and the infinities are written the same whatever the format.
bool AppendNonFinite(std::string& out, double value) {
    if (std::isnan(value)) {
        out += "NaN";
    } else if (std::isinf(value)) {
        out += value < 0 ? "-Infinity" : "Infinity";
    }
    return !std::isfinite(value);
}

}  // namespace

// An empty any leaves the argument as none, which writes nothing. any_cast matches the exact
// stored type without conversions, so each accepted type needs its own test; a stored short, for
// example, ends in the FormatError.
void FormatArg::FromAny(const std::any& value) {
    if (!value.has_value()) {
        return;
    }
    if (const auto* v = std::any_cast<int>(&value)) {
        *this = FormatArg(*v);
    } else if (const auto* l = std::any_cast<long>(&value)) {
        *this = FormatArg(*l);
    } else if (const auto* ll = std::any_cast<long long>(&value)) {
        *this = FormatArg(*ll);
    } else if (const auto* u = std::any_cast<unsigned>(&value)) {
        *this = FormatArg(*u);
    } else if (const auto* ul = std::any_cast<unsigned long>(&value)) {
        *this = FormatArg(*ul);
    } else if (const auto* ch = std::any_cast<char>(&value)) {
        *this = FormatArg(*ch);
    } else if (const auto* b = std::any_cast<bool>(&value)) {
        *this = FormatArg(*b);
    } else if (const auto* f = std::any_cast<float>(&value)) {
        *this = FormatArg(*f);
    } else if (const auto* d = std::any_cast<double>(&value)) {
        *this = FormatArg(*d);
    } else if (const auto* s = std::any_cast<std::string>(&value)) {
        *this = FormatArg(*s);
    } else if (const auto* c = std::any_cast<const char*>(&value)) {
        *this = FormatArg(*c);
    } else if (const auto* m = std::any_cast<Decimal>(&value)) {
        *this = FormatArg(*m);
    } else {
        throw FormatError(std::string("cannot format an argument of type ") + value.type().name());
    }
}

// Texts, characters, none and truth values return before the format is looked at, so even a
// malformed format does not throw for them.
void FormatArg::AppendTo(std::string& out, std::string_view format) const {
    if (const auto* text = std::get_if<std::string>(&value_)) {
        out += *text;  // texts ignore the format
        return;
    }
    if (const auto* character = std::get_if<char>(&value_)) {
        out += *character;
        return;
    }
    if (std::holds_alternative<std::monostate>(value_)) {
        return;
    }
    if (const auto* truth = std::get_if<bool>(&value_)) {
        out += *truth ? "True" : "False";
        return;
    }
    if (!CustomNumberFormat::IsStandard(format)) {
        AppendCustom(out, format);
        return;
    }
    const StandardFormat parsed = ParseFormat(format);
    // Takes the number twice: sign and magnitude for the decimal layouts, and the raw two's
    // complement bits with their width for X.
    const auto integer = [&](bool negative, std::uint64_t magnitude, std::uint64_t bits,
                             unsigned width) {
        if (parsed.letter == 'X') {
            // Cuts a sign-extended value back to its own width: a 32-bit -1 is written as
            // FFFFFFFF, not as sixteen F. Shifting by 64 would be undefined, hence the separate
            // case.
            const std::uint64_t mask = width >= 64 ? ~0ULL : (1ULL << width) - 1;
            out += Hex(bits & mask, parsed.precision, parsed.lower);
        } else if (parsed.letter == 'D' || parsed.letter == 'G' || parsed.letter == 'R') {
            std::string digits = std::to_string(magnitude);
            // Padding comes before the sign, which is not counted: -7 with "D3" is -007.
            if (static_cast<int>(digits.size()) < parsed.precision && parsed.letter == 'D') {
                digits.insert(0, static_cast<std::size_t>(parsed.precision) - digits.size(), '0');
            }
            out += negative ? "-" + digits : digits;
        } else {
            const DecimalDigits exact = IntegerDigits(negative, magnitude);
            out += Real(exact, parsed, false, 0);
        }
    };
    if (const auto* s = std::get_if<Signed>(&value_)) {
        integer(s->value < 0, Magnitude(s->value), static_cast<std::uint64_t>(s->value), s->bits);
        return;
    }
    if (const auto* u = std::get_if<Unsigned>(&value_)) {
        integer(false, u->value, u->value, u->bits);
        return;
    }
    // Integers have returned by now, so what is left is a decimal, a float or a double.
    if (parsed.letter == 'D' || parsed.letter == 'X') {
        throw FormatError("format '" + std::string(format) + "' needs an integer");
    }
    if (const auto* d = std::get_if<Decimal>(&value_)) {
        const DecimalDigits exact = d->Digits();
        // A decimal's general text is every digit it holds, in plain notation.
        out += parsed.letter == 'G' && parsed.precision <= 0 ? exact.Plain()
                                                             : Real(exact, parsed, false, 0);
        return;
    }
    const bool single = std::holds_alternative<float>(value_);
    const double value =
        single ? static_cast<double>(std::get<float>(value_)) : std::get<double>(value_);
    if (AppendNonFinite(out, value)) {
        return;
    }
    DecimalDigits digits;
    if (!WantsShortest(parsed)) {
        digits = DecimalDigits::FromDouble(value);
    } else if (single) {
        // The float overload is needed here: the widened 0.1f would take the digits
        // 0.10000000149011612 to read back as the same double.
        digits = DecimalDigits::Shortest(std::get<float>(value_));
    } else {
        digits = DecimalDigits::Shortest(value);
    }
    out += Real(digits, parsed, true, single ? 7 : 15);
}

// Called from AppendTo only after texts, characters, none and truth values have returned, so a
// value that is no integer, decimal or float must be a double and std::get cannot fail.
void FormatArg::AppendCustom(std::string& out, std::string_view format) const {
    if (const auto* s = std::get_if<Signed>(&value_)) {
        CustomNumberFormat::AppendTo(out, IntegerDigits(s->value < 0, Magnitude(s->value)), false,
                                     format);
    } else if (const auto* u = std::get_if<Unsigned>(&value_)) {
        CustomNumberFormat::AppendTo(out, IntegerDigits(false, u->value), false, format);
    } else if (const auto* d = std::get_if<Decimal>(&value_)) {
        CustomNumberFormat::AppendTo(out, d->Digits(), false, format);
    } else {
        const auto* single = std::get_if<float>(&value_);
        const double value = single != nullptr ? *single : std::get<double>(value_);
        if (!AppendNonFinite(out, value)) {
            // The binary number's exact digits, so ties are real ties.
            CustomNumberFormat::AppendTo(out, DecimalDigits::FromDouble(value), true, format);
        }
    }
}
