/*
 * Carries out decimal arithmetic by passing the two stored words to the BID decimal library and
 * wrapping what comes back. Operations that can fail start with clear status flags and turn the
 * serious ones into exceptions, which keeps NaN and infinities out of Decimal values. Parsing,
 * arithmetic and Round send ties away from zero, while conversions from and to binary send them to
 * the even neighbour. Text output takes a different path, through DecimalDigits.
 */
#include "framework/common/Decimal.h"

#include <cctype>
#include <cmath>
#include <stdexcept>

#include <bid_conf.h>
#include <bid_functions.h>

#include "framework/common/NumberText.h"

namespace {

// The inexact and underflow flags are passed over, so a result that merely had to be rounded is
// accepted. 1/0 raises the zero-divide flag but 0/0 the invalid one; both end as
// std::domain_error.
void Check(_IDEC_flags flags, const char* operation) {
    if (flags & BID_ZERO_DIVIDE_EXCEPTION) {
        throw std::domain_error(std::string("decimal ") + operation + ": division by zero");
    }
    if (flags & BID_OVERFLOW_EXCEPTION) {
        throw std::overflow_error(std::string("decimal ") + operation + ": overflow");
    }
    if (flags & BID_INVALID_EXCEPTION) {
        throw std::domain_error(std::string("decimal ") + operation + ": invalid operation");
    }
}

// Optional sign, digits, optional point and digits, at least one digit.
bool IsPlainNumber(std::string_view text) {
    // Accepts "5." and ".5" but not ".", "+" or an empty text. It also keeps out "1e5", "inf" and
    // "nan", which the library's own parser would read.
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        ++i;
    }
    bool digit = false;
    bool point = false;
    for (; i < text.size(); ++i) {
        // The cast matters because isdigit is undefined for negative char values, which bytes
        // above 127 can be.
        if (std::isdigit(static_cast<unsigned char>(text[i]))) {
            digit = true;
        } else if (text[i] == '.' && !point) {
            point = true;
        } else {
            return false;
        }
    }
    return digit;
}

}  // namespace

struct DecimalAccess {
    // Of and From are the one bridge between the private words and the library's type; both must
    // keep the low word at index 0.
    static BID_UINT128 Of(const Decimal& d) {
        BID_UINT128 raw;
        raw.w[0] = d.low_;
        raw.w[1] = d.high_;
        return raw;
    }
    static Decimal From(BID_UINT128 raw) {
        Decimal d;
        d.low_ = raw.w[0];
        d.high_ = raw.w[1];
        return d;
    }
};

static_assert(sizeof(Decimal) == sizeof(BID_UINT128));

// No flags are needed here or for unsigned values: 64-bit integers have at most 20 digits, well
// within 34.
Decimal Decimal::FromInt64(std::int64_t value) {
    return DecimalAccess::From(bid128_from_int64(value));
}

Decimal Decimal::FromUInt64(std::uint64_t value) {
    return DecimalAccess::From(bid128_from_uint64(value));
}

namespace {

enum class ParseOutcome { Number, NotANumber, TooLarge };

// Shared by TryParse and Parse, which differ only in how they report failure. raw is left unset
// for NotANumber, so the outcome has to be tested before raw is used.
ParseOutcome ParseRaw(std::string_view text, BID_UINT128& raw) {
    const std::string_view trimmed = NumberText::Trim(text);
    if (!IsPlainNumber(trimmed)) {
        return ParseOutcome::NotANumber;
    }
    // The library wants a null-terminated, writable string, which a view does not promise.
    std::string copy(trimmed);
    _IDEC_flags flags = 0;
    raw = bid128_from_string(copy.data(), BID_ROUNDING_TIES_AWAY, &flags);
    // Too many digits round (inexact); too large a magnitude would read as infinity.
    return flags & BID_OVERFLOW_EXCEPTION ? ParseOutcome::TooLarge : ParseOutcome::Number;
}

}  // namespace

std::optional<Decimal> Decimal::TryParse(std::string_view text) {
    BID_UINT128 raw;
    if (ParseRaw(text, raw) != ParseOutcome::Number) {
        return std::nullopt;
    }
    return DecimalAccess::From(raw);
}

Decimal Decimal::Parse(std::string_view text) {
    BID_UINT128 raw;
    switch (ParseRaw(text, raw)) {
        case ParseOutcome::Number:
            return DecimalAccess::From(raw);
        case ParseOutcome::TooLarge:
            throw std::overflow_error("'" + std::string(text) + "' is too large for a decimal");
        case ParseOutcome::NotANumber:
            break;
    }
    throw std::invalid_argument("'" + std::string(text) + "' is not a decimal number");
}

Decimal Decimal::FromDouble(double value) {
    // Tested first because the library would carry NaN and infinities over as decimal ones. Finite
    // values keep their binary error: the double 0.1 becomes 0.1000000000000000055511151231257827.
    if (!std::isfinite(value)) {
        throw std::domain_error(std::string("decimal conversion: ") +
                                (std::isnan(value) ? "NaN" : "an infinity") + " is not a number");
    }
    _IDEC_flags flags = 0;
    const BID_UINT128 raw = binary64_to_bid128(value, BID_ROUNDING_TO_NEAREST, &flags);
    Check(flags, "conversion");
    return DecimalAccess::From(raw);
}

// Shifts the exponent of 1 and leaves its coefficient alone, so Pow10(2) is held as 1 with
// exponent 2, not as 100 with exponent 0. Round depends on that form. Too large an exponent throws
// through Check.
Decimal Decimal::Pow10(int exponent) {
    _IDEC_flags flags = 0;
    const BID_UINT128 raw =
        bid128_scalbn(bid128_from_int64(1), exponent, BID_ROUNDING_TO_NEAREST, &flags);
    Check(flags, "power of ten");
    return DecimalAccess::From(raw);
}

namespace {

using BinaryOperation = BID_UINT128 (*)(BID_UINT128, BID_UINT128, _IDEC_round, _IDEC_flags*);

// The four operators come through here, so they share one rounding rule and one set of errors; 2/3
// ends in a 7 at the 34th digit. The name completes the message, as in "decimal division: division
// by zero".
Decimal Apply(BinaryOperation operation, const Decimal& a, const Decimal& b, const char* name) {
    _IDEC_flags flags = 0;
    const BID_UINT128 raw =
        operation(DecimalAccess::Of(a), DecimalAccess::Of(b), BID_ROUNDING_TIES_AWAY, &flags);
    Check(flags, name);
    return DecimalAccess::From(raw);
}

}  // namespace

Decimal operator+(const Decimal& a, const Decimal& b) {
    return Apply(bid128_add, a, b, "addition");
}
Decimal operator-(const Decimal& a, const Decimal& b) {
    return Apply(bid128_sub, a, b, "subtraction");
}
Decimal operator*(const Decimal& a, const Decimal& b) {
    return Apply(bid128_mul, a, b, "multiplication");
}
Decimal operator/(const Decimal& a, const Decimal& b) {
    return Apply(bid128_div, a, b, "division");
}

Decimal Decimal::operator-() const {
    return DecimalAccess::From(bid128_negate(DecimalAccess::Of(*this)));
}

// Compares values and not stored words, since 1.0 and 1.00 are equal but encoded differently.
bool operator==(const Decimal& a, const Decimal& b) {
    _IDEC_flags flags = 0;
    return bid128_quiet_equal(DecimalAccess::Of(a), DecimalAccess::Of(b), &flags) != 0;
}

// What is neither less nor equal must be greater, which holds only because a Decimal is never NaN.
std::strong_ordering operator<=>(const Decimal& a, const Decimal& b) {
    _IDEC_flags flags = 0;
    if (bid128_quiet_less(DecimalAccess::Of(a), DecimalAccess::Of(b), &flags)) {
        return std::strong_ordering::less;
    }
    return a == b ? std::strong_ordering::equal : std::strong_ordering::greater;
}

Decimal Decimal::Round(int decimals) const {
    _IDEC_flags flags = 0;
    const BID_UINT128 quantum = DecimalAccess::Of(Pow10(-decimals));
    // Quantize gives the value the exponent of the quantum: 2.345 with 0.01 becomes 2.35, and -2.5
    // with 1 becomes -3. Negative places work too: 1250 rounded to -2 places uses 1 with exponent
    // 2 and gives 1300.
    const BID_UINT128 raw =
        bid128_quantize(DecimalAccess::Of(*this), quantum, BID_ROUNDING_TIES_AWAY, &flags);
    if (flags & BID_INVALID_EXCEPTION) {
        return *this;  // more digits than the type holds: already exact at that place
    }
    return DecimalAccess::From(raw);
}

Decimal Decimal::Truncate() const {
    _IDEC_flags flags = 0;
    return DecimalAccess::From(bid128_round_integral_zero(DecimalAccess::Of(*this), &flags));
}

DecimalDigits Decimal::Digits() const {
    // The longest text has a sign, 34 digits, 'E', an exponent sign and four exponent digits, 41
    // characters and the terminator. It looks like "+125E-2", which FromScientific reads.
    char text[64];
    _IDEC_flags flags = 0;
    bid128_to_string(text, DecimalAccess::Of(*this), &flags);
    return DecimalDigits::FromScientific(text);
}

std::string Decimal::ToFixed(int decimals) const {
    return Digits().Fixed(decimals);
}

std::string Decimal::ToString() const {
    return Digits().Plain();
}

float Decimal::ToFloat() const {
    _IDEC_flags flags = 0;
    return bid128_to_binary32(DecimalAccess::Of(*this), BID_ROUNDING_TO_NEAREST, &flags);
}

double Decimal::ToDouble() const {
    _IDEC_flags flags = 0;
    return bid128_to_binary64(DecimalAccess::Of(*this), BID_ROUNDING_TO_NEAREST, &flags);
}

std::int64_t Decimal::ToInt64() const {
    _IDEC_flags flags = 0;
    // This conversion cuts toward zero, so -7.9 gives -7, and raises the invalid flag when the
    // whole part does not fit.
    const std::int64_t value = bid128_to_int64_int(DecimalAccess::Of(*this), &flags);
    if (flags & BID_INVALID_EXCEPTION) {
        throw std::overflow_error("decimal " + ToString() + " does not fit 64 bits");
    }
    return value;
}
