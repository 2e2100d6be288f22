#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "framework/common/StrUtil.h"
#include "support/decimal_text.h"

namespace {

struct Case {
    FormatArg value;
    const char* format;
    const char* expected;
};

using test::D;

void ExpectAll(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        const std::vector<FormatArg> args{c.value};
        const std::string composite = std::string("{0:") + c.format + "}";
        EXPECT_EQ(StrUtil::Format(composite, args), c.expected) << c.format;
    }
}

}  // namespace

TEST(CustomNumberFormatTest, PlaceholdersAndDecimalPoint) {
    ExpectAll({
        {123, "00000", "00123"},
        {1234.5678, "00000", "01235"},
        {0.45678, "0.00", "0.46"},
        {1.2, "0.00", "1.20"},
        {1.2, "00.00", "01.20"},
        {0.56, "0.0", "0.6"},
        {34.5, "00", "35"},
        {5, "00", "05"},
        {1.2, "#.##", "1.2"},
        {123, "#####", "123"},
        {123456, "[##-##-##]", "[12-34-56]"},
        {1234567890, "#", "1234567890"},
        {1234567890, "(###) ###-####", "(123) 456-7890"},
        {0, "#", ""},
        {0, "#.##", ""},
        {0, "#0.##", "0"},
        {0.5, "#", "1"},
        {1.5, "0.0.0", "1.50"},  // only the first point counts
        {9.999, "0.00", "10.00"},
        {0.9999, "#.##", "1"},
        {std::uint64_t{18446744073709551615ULL}, "0", "18446744073709551615"},
    });
}

TEST(CustomNumberFormatTest, GroupsAndScalingCommas) {
    ExpectAll({
        {1234567890, "0,0", "1,234,567,890"},
        {1234567890.123456, "0,0.0", "1,234,567,890.1"},
        {1234.567890, "0,0.00", "1,234.57"},
        {1234567890, "#,#", "1,234,567,890"},
        {1234567, "#,##0", "1,234,567"},
        {12, "#,##0", "12"},
        {0, "#,##0", "0"},
        {999.5, "#,##0", "1,000"},
        {5, "00,000", "00,005"},
        {1234567890, "#,##0,,", "1,235"},
        {1234567890, "#,,", "1235"},
        {1234567890, "#,,,", "1"},
        {D("1234567.891"), "#,##0,.0", "1,234.6"},
        {std::numeric_limits<std::int64_t>::min(), "#,##0", "-9,223,372,036,854,775,808"},
        {1e20, "#,##0", "100,000,000,000,000,000,000"},
        {D("123456789012345678901234567.125"), "#,##0.00",
         "123,456,789,012,345,678,901,234,567.13"},
    });
}

TEST(CustomNumberFormatTest, PercentPerMilleAndExponents) {
    ExpectAll({
        {0.086, "#0.##%", "8.6%"},
        {0.256, "0%", "26%"},
        {D("0.125"), "0%", "13%"},
        {0.00354, "#0.## \xE2\x80\xB0", "3.54 \xE2\x80\xB0"},
        {0.0125, "0.0\xE2\x80\xB0", "12.5\xE2\x80\xB0"},
        {86000, "0.###E+0", "8.6E+4"},
        {86000, "0.###E+000", "8.6E+004"},
        {86000, "0.###E-000", "8.6E004"},
        {1234, "0.###E0", "1.234E3"},
        {1503.92311, "0.0##e+00", "1.504e+03"},
        {1.8901385E-16, "0.0e+00", "1.9e-16"},
        {0.000123, "0.0E-0", "1.2E-4"},
        {12345, "00.00E+0", "12.35E+3"},
        {0, "0.00E+00", "0.00E+00"},
        {-86000, "0.#E+0", "-8.6E+4"},
        {1, "0E+000000000000", "1E+0000000000"},  // at most ten exponent digits
        {5, "0E+", "5E+"},                        // no digit after the sign: text
        {5, "0E0E0", "5E0E0"},                    // only the first exponent counts
    });
}

TEST(CustomNumberFormatTest, LiteralsAndEscapes) {
    ExpectAll({
        {123, "\\#\\#\\# ##0 dollars and \\0\\0 cents \\#\\#\\#",
         "### 123 dollars and 00 cents ###"},
        {68, "# 'degrees'", "68 degrees"},
        {68, "#' degrees'", "68 degrees"},
        {5, "\"#;\"0", "#;5"},  // a ';' inside quotes does not split sections
        {5, "0'abc", "5abc"},   // an open quote runs to the end
        {5, "0\\", "5"},
        {5, "$0", "$5"},
        {-5, "$0", "-$5"},
        {7, "0 \xE4\xB8\xAA", "7 \xE4\xB8\xAA"},
        {7,
         "\\\xE2\x80\xB0"
         "0",
         "\xE2\x80\xB0"
         "7"},  // an escaped per-mille sign does not scale
    });
}

TEST(CustomNumberFormatTest, SectionsAndNegativeNumbers) {
    ExpectAll({
        {1234, "##;(##)", "1234"},
        {-1234, "##;(##)", "(1234)"},
        {0, "##;(##);**Zero**", "**Zero**"},
        {-5, "0;;zero", "-5"},             // an empty negative section: the first one with a sign
        {0, "0;(0);", "0"},                // an empty zero section: the first one
        {-5, "0;-0.0", "-5.0"},            // the negative section writes its own sign
        {D("-0.04"), "0.0;(0.0)", "0.0"},  // rounds to zero: the first section
        {D("-0.04"), "0.0;(0.0);Zero", "Zero"},  // rounds to zero: the zero section
        {-0.04, "0.0;(0.0);Zero", "Zero"},
        {0.04, "0.0;(0.0);Zero", "Zero"},
        {-0.0, "0;(0);zero", "zero"},
        {-0.5, "0.0", "-0.5"},
        {-0.5, "#.#", "-.5"},
        {D("-0.001"), "0.00", "0.00"},  // decimals and integers have no negative zero
        {-0.001, "0.00", "-0.00"},      // binary floats keep the sign, as the F format does
        {-0.4, "#", ""},
    });
}

TEST(CustomNumberFormatTest, RoundsHalfAwayFromZeroOnExactDigits) {
    ExpectAll({
        {1.5, "0", "2"},
        {-1.5, "0", "-2"},
        {2.5, "0", "3"},
        {-2.5, "0", "-3"},
        {0.125, "0.00", "0.13"},  // an exact tie in binary
        {2.25f, "0.0", "2.3"},
        {0.15, "0.0", "0.1"},     // just below the tie in binary
        {1.005, "0.00", "1.00"},  // likewise
        {D("0.15"), "0.0", "0.2"},
        {D("1.005"), "0.00", "1.01"},
        {0.1, "0.00000000000000000000", "0.10000000000000000555"},
        {0.1f, "0.000000000", "0.100000001"},
    });
}

TEST(CustomNumberFormatTest, InsideCompositeFormats) {
    EXPECT_EQ(StrUtil::Format("{0:00}:{1:00}", 5, 7), "05:07");
    EXPECT_EQ(StrUtil::Format("[{0,9:#,##0.0}]", 1234.56), "[  1,234.6]");
    EXPECT_EQ(StrUtil::Format("{0:0.00}|{1:0.0}|{2:0.0}", "text", true, nullptr), "text|True|");
    EXPECT_EQ(StrUtil::Format("{0:0.0}/{1:#}", std::nan(""), -HUGE_VAL), "NaN/-Infinity");
}
