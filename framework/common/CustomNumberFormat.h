#pragma once
// Custom number formats ("00", "#,##0.00", "0.0%", "0.###E+0", "#;(#);zero") drawn from exact
// decimal digits: '0' and '#' placeholders, the first '.' as the decimal point, ',' between
// placeholders for groups of three and right before the point for a division by 1000 each, '%'
// (x100) and U+2030 (x1000), "E+0", "E-0", "e+0", "e-0" (and "E0") exponents with a minimum
// number of digits, '...' and "..." literals, '\' escapes, and up to three sections split by
// ';' (positive; negative; zero). Rounding is half away from zero on the digits given.

#include <string>
#include <string_view>

#include "framework/common/DecimalDigits.h"

class CustomNumberFormat {
  public:
    // Whether the format is a standard one (empty, or a letter and nothing but digits); every
    // other text is a custom format.
    static bool IsStandard(std::string_view format);

    // Appends number written with the custom format. A format never fails: characters without
    // a meaning are copied. binaryFloat keeps the sign of a negative number that rounds to zero
    // ("-0.00"); integers and decimals have no negative zero.
    static void AppendTo(std::string& out, const DecimalDigits& number, bool binaryFloat,
                         std::string_view format);
};
