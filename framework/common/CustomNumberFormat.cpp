/*
 * Renders a decimal number through a picture of placeholders such as "#,##0.00;(0.00)". AppendTo
 * picks a section by sign, ScanLayout counts its placeholders, Round cuts the digits to what they
 * can show, and a second walk over the section writes the text. Both walks must agree on what
 * counts as a placeholder, since the second places its digits by the counts of the first. A value
 * that rounds to zero may move to another section, which is then scanned before writing starts.
 */
#include "framework/common/CustomNumberFormat.h"

#include <algorithm>
#include <climits>
#include <vector>

namespace {

constexpr std::string_view kPerMille = "\xE2\x80\xB0";  // U+2030 in UTF-8

bool IsPerMille(std::string_view format, std::size_t at) {
    return format.substr(at).starts_with(kPerMille);
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// The value 0.digits x 10^scale: digits without leading or trailing zeros, empty for zero.
struct Number {
    // 1234.5 is held as "12345" with scale 4, and 0.05 as "5" with scale -1; a positive scale is
    // the number of integer digits.
    std::string digits;
    long scale = 0;
    bool negative = false;
};

// What one section asks for, from a first pass over it.
struct Layout {
    // "#,##0.00" gives digitCount 6, decimalPos 4, firstZero 3, lastZero 6 and groupPos 1.
    int digitCount = 0;       // placeholders
    int decimalPos = -1;      // placeholders before the point
    int firstZero = INT_MAX;  // placeholders before the first '0'
    int lastZero = 0;         // placeholders up to and including the last '0'
    bool scientific = false;
    int groupPos = -1;  // placeholders before the last run of ',' outside the fraction
    int groupCount = 0;
    bool grouped = false;
    long scaleAdjust = 0;  // powers of ten: % and per-mille up, trailing ',' down
};

// An exponent mark at format[at - 1] that is followed by "0", "+0" or "-0".
bool StartsExponent(std::string_view format, std::size_t at) {
    return (at < format.size() && format[at] == '0') ||
           (at + 1 < format.size() && (format[at] == '+' || format[at] == '-') &&
            format[at + 1] == '0');
}

// The start of section 1 (negative) or 2 (zero); 0 (the first section) when that section is
// missing or empty.
std::size_t FindSection(std::string_view format, int section) {
    if (section == 0) {
        return 0;
    }
    std::size_t at = 0;
    while (at < format.size()) {
        const char c = format[at++];
        if (c == '\'' || c == '"') {
            while (at < format.size() && format[at++] != c) {
            }
        } else if (c == '\\') {
            at += at < format.size() ? 1 : 0;
        } else if (c == ';' && --section == 0) {
            // In "0;;z" section 1 is empty and falls back to 0, while section 2 starts at index 3.
            return at < format.size() && format[at] != ';' ? at : 0;
        }
    }
    return 0;
}

Layout ScanLayout(std::string_view format, std::size_t at) {
    Layout layout;
    while (at < format.size() && format[at] != ';') {
        const char c = format[at++];
        switch (c) {
            case '#':
                ++layout.digitCount;
                break;
            case '0':
                layout.firstZero = std::min(layout.firstZero, layout.digitCount);
                layout.lastZero = ++layout.digitCount;
                break;
            case '.':
                if (layout.decimalPos < 0) {
                    layout.decimalPos = layout.digitCount;
                }
                break;
            case ',':
                // A ',' before the first placeholder or after the point has no effect. Adjacent
                // ones add up in groupCount; when a new run starts after more placeholders, the
                // earlier run lay between digits and asks for grouping.
                if (layout.digitCount > 0 && layout.decimalPos < 0) {
                    if (layout.groupPos >= 0) {
                        if (layout.groupPos == layout.digitCount) {
                            ++layout.groupCount;
                            break;
                        }
                        layout.grouped = true;
                    }
                    layout.groupPos = layout.digitCount;
                    layout.groupCount = 1;
                }
                break;
            case '%':
                layout.scaleAdjust += 2;
                break;
            case '\'':
            case '"':
                while (at < format.size() && format[at++] != c) {
                }
                break;
            case '\\':
                at += at < format.size() ? 1 : 0;
                break;
            case 'E':
            case 'e':
                if (StartsExponent(format, at)) {
                    // These zeros give the exponent's width and must not count as digit places;
                    // the first ++at steps over the sign or the first '0'.
                    while (++at < format.size() && format[at] == '0') {
                    }
                    layout.scientific = true;
                }
                break;
            default:
                if (IsPerMille(format, at - 1)) {
                    layout.scaleAdjust += 3;
                    at += kPerMille.size() - 1;
                }
                break;
        }
    }
    if (layout.decimalPos < 0) {
        layout.decimalPos = layout.digitCount;
    }
    if (layout.groupPos >= 0) {
        // "0,," has groupPos and decimalPos 1 and groupCount 2, so the scale falls by 6 and
        // 1234567 shows as 1.
        if (layout.groupPos == layout.decimalPos) {
            layout.scaleAdjust -= 3L * layout.groupCount;  // commas right before the point
        } else {
            layout.grouped = true;
        }
    }
    return layout;
}

// Keeps the first `keep` digits, rounding half away from zero on the first one dropped.
void Round(Number& number, long keep, bool binaryFloat) {
    std::string& digits = number.digits;
    if (keep < static_cast<long>(digits.size())) {
        // Under "0", 0.6 has keep 0 and rounds up to 1, while 0.06 has keep -1: its first digit
        // lies too far down to matter, so it becomes zero.
        const bool up = keep >= 0 && digits[static_cast<std::size_t>(keep)] >= '5';
        digits.resize(static_cast<std::size_t>(std::max(keep, 0L)));
        if (up) {
            // A 9 that goes up becomes a trailing 0, which is not stored: 9.96 kept to two digits
            // loses both nines and becomes "1" with scale 2, that is 10.
            while (!digits.empty() && digits.back() == '9') {
                digits.pop_back();
            }
            if (digits.empty()) {
                digits.push_back('1');
                ++number.scale;
            } else {
                ++digits.back();
            }
        }
        while (!digits.empty() && digits.back() == '0') {
            digits.pop_back();
        }
    }
    if (digits.empty()) {
        // Only a binary float can stay a negative zero. AppendTo relies on scale 0 here to hold
        // back the sign.
        number.negative = number.negative && binaryFloat;
        number.scale = 0;
    }
}

void AppendExponent(std::string& out, char mark, long exponent, int minDigits, bool plusSign) {
    out += mark;
    if (exponent < 0) {
        out += '-';
    } else if (plusSign) {
        out += '+';
    }
    const std::string digits = std::to_string(exponent < 0 ? -exponent : exponent);
    if (static_cast<int>(digits.size()) < minDigits) {
        out.append(static_cast<std::size_t>(minDigits) - digits.size(), '0');
    }
    out += digits;
}

}  // namespace

// Accepts empty text, or one ASCII letter followed by nothing but digits: "N2" and "E0" pass,
// "0.0" and "E+0" do not.
bool CustomNumberFormat::IsStandard(std::string_view format) {
    if (format.empty()) {
        return true;
    }
    const char letter = format.front();
    const bool isLetter = (letter >= 'A' && letter <= 'Z') || (letter >= 'a' && letter <= 'z');
    return isLetter && std::all_of(format.begin() + 1, format.end(), IsDigit);
}

void CustomNumberFormat::AppendTo(std::string& out, const DecimalDigits& value, bool binaryFloat,
                                  std::string_view format) {
    format = format.substr(0, format.find('\0'));  // a NUL ends a format
    Number number{value.digits,
                  value.IsZero() ? 0 : static_cast<long>(value.digits.size()) + value.exponent,
                  value.negative};
    std::size_t section = FindSection(format, number.digits.empty() ? 2 : number.negative ? 1 : 0);
    Layout layout;
    // Runs at most twice, as the second round has no digits left and ends in the first branch.
    // Under "0.0;-0.0;nil", 0.04 rounds to zero and prints "nil".
    while (true) {
        layout = ScanLayout(format, section);
        if (number.digits.empty()) {
            Round(number, 0, binaryFloat);
            break;
        }
        // The shift must come before rounding: 0.125 under "0%" rounds as 12.5 and prints 13%.
        number.scale += layout.scaleAdjust;
        Round(number,
              layout.scientific ? layout.digitCount
                                : number.scale + layout.digitCount - layout.decimalPos,
              binaryFloat);
        // A number that rounds to zero takes the zero section when there is one.
        const std::size_t zero = FindSection(format, 2);
        if (!number.digits.empty() || zero == section) {
            break;
        }
        section = zero;
    }

    // Integer places that always show a digit, and (negative) fraction places that do.
    const long firstZero =
        layout.firstZero < layout.decimalPos ? layout.decimalPos - layout.firstZero : 0;
    // "0.00#" gives 1 - 3 = -2: fraction places 0 and -1 always show a digit, place -2 only when
    // the number has one.
    const long lastZero =
        layout.lastZero > layout.decimalPos ? layout.decimalPos - layout.lastZero : 0;
    // digitPos counts down the place of the next digit (1 is the units); adjust is how many
    // more integer digits the number has than the format has places (negative: fewer).
    long digitPos =
        layout.scientific ? layout.decimalPos : std::max<long>(number.scale, layout.decimalPos);
    // 1234.5 under "0.0" gives digitPos 4 and adjust 3; 5 under "000" gives digitPos 3 and adjust
    // -2.
    long adjust = layout.scientific ? 0 : number.scale - layout.decimalPos;

    std::vector<long> groupEnds;  // places after which a ',' goes, the lowest last
    if (layout.grouped) {
        // A negative adjust takes off the unused places, so 12 under "#,##0" gets no ','.
        // firstZero counts forced zeros back in, so "0,000" gives 0,012.
        const long integerDigits = std::max(firstZero, digitPos + std::min(adjust, 0L));
        for (long place = 3; place < integerDigits; place += 3) {
            groupEnds.push_back(place);
        }
    }
    std::size_t next = 0;  // the next digit of the number to write
    // Takes digitPos as the place of the digit being written, so callers lower it only afterwards.
    // 1234567 has groupEnds 3 and 6, and the commas follow the digits at places 7 and 4.
    const auto writeDigit = [&](char digit) {
        out += digit;
        if (!groupEnds.empty() && digitPos > 1 && digitPos == groupEnds.back() + 1) {
            out += ',';
            groupEnds.pop_back();
        }
    };

    const std::size_t start = out.size();
    // The first section gets its '-' here; a negative section spells its own sign. Scale 0 (zero,
    // or a value such as 0.5) waits until the end, when it is known whether text was written.
    if (number.negative && section == 0 && number.scale != 0) {
        out += '-';
    }
    bool pointWritten = false;
    bool scientific = layout.scientific;
    std::size_t at = section;
    while (at < format.size() && format[at] != ';') {
        const char c = format[at++];
        // '.' counts too, so that ".00" prints 12.5 as 12.50, with the integer digits ahead of the
        // point.
        if (adjust > 0 && (c == '#' || c == '0' || c == '.')) {
            // The integer digits the format has no places for come at its first placeholder.
            for (; adjust > 0; --adjust, --digitPos) {
                writeDigit(next < number.digits.size() ? number.digits[next++] : '0');
            }
        }
        switch (c) {
            case '#':
            case '0': {
                char digit = 0;
                // The number starts below this place. Fraction places are 0 or lower and so get a
                // zero even from '#': 0.05 under "#.##" prints .05.
                if (adjust < 0) {
                    ++adjust;
                    digit = digitPos <= firstZero ? '0' : 0;
                } else if (next < number.digits.size()) {
                    digit = number.digits[next++];
                } else {
                    // The stored digits have run out. 100 is held as "1", so its integer places
                    // still need zeros; fraction places get them only down to the last '0'.
                    digit = digitPos > lastZero ? '0' : 0;
                }
                if (digit != 0) {
                    writeDigit(digit);
                }
                --digitPos;
                break;
            }
            case '.':
                // digitPos 0 means the last integer place has passed. The point needs a forced
                // fraction zero or a remaining digit, so 1 under "0.##" prints without it.
                if (digitPos == 0 && !pointWritten &&
                    (lastZero < 0 ||
                     (layout.decimalPos < layout.digitCount && next < number.digits.size()))) {
                    out += '.';
                    pointWritten = true;
                }
                break;
            case '%':
                out += '%';
                break;
            case ',':
                break;
            case '\'':
            case '"':
                while (at < format.size() && format[at] != c) {
                    out += format[at++];
                }
                at += at < format.size() ? 1 : 0;
                break;
            case '\\':
                if (at < format.size()) {
                    out += format[at++];
                }
                break;
            case 'E':
            case 'e': {
                if (!scientific || !StartsExponent(format, at)) {
                    // A mark without an exponent, or after the first one, is text.
                    out += c;
                    if (scientific) {
                        break;
                    }
                    if (at < format.size() && (format[at] == '+' || format[at] == '-')) {
                        out += format[at++];
                    }
                    // The scan did not count these zeros; left to the '0' case, they would use up
                    // digits of the number.
                    while (at < format.size() && format[at] == '0') {
                        out += format[at++];
                    }
                    break;
                }
                const bool plusSign = format[at] == '+';
                at += format[at] == '0' ? 0 : 1;
                int minDigits = 0;
                while (at < format.size() && format[at] == '0') {
                    ++minDigits;
                    ++at;
                }
                // 12345 under "0.00E+00" has scale 5 and decimalPos 1, which gives 1.23E+04. Zero
                // is set apart, since its scale 0 would give -1 here.
                const long exponent = number.digits.empty() ? 0 : number.scale - layout.decimalPos;
                AppendExponent(out, c, exponent, std::min(minDigits, 10), plusSign);
                scientific = false;
                break;
            }
            default:
                if (IsPerMille(format, at - 1)) {
                    out += kPerMille;
                    at += kPerMille.size() - 1;
                } else {
                    out += c;
                }
                break;
        }
    }
    // out may hold earlier text, so start marks where the sign belongs. A negative zero under "#"
    // writes nothing and gets no sign.
    if (number.negative && section == 0 && number.scale == 0 && out.size() > start) {
        out.insert(out.begin() + static_cast<std::ptrdiff_t>(start), '-');
    }
}
