/*
 * Checks the text formatter and the helpers around it: placeholder syntax, padding, number
 * formats, error messages, the shared string builder and the cached integer texts. Format takes
 * its arguments directly or as a vector of FormatArg, and both routes are used here. Most cases
 * sit in tables, where a row pairs a format and a value with the exact text expected. The last two
 * tests check object identity and lifetime, because StrBuilder and ToStr hand out references to
 * strings they keep.
 */
#include <gtest/gtest.h>

#include <any>
#include <cstdint>
#include <string>
#include <vector>

#include "framework/common/StrUtil.h"

namespace {

// `arg` is a FormatArg, so one table can mix integers, floating-point values, decimals and text.
struct FormatCase {
    const char* format;
    FormatArg arg;
    const char* expected;
};

}  // namespace

// Doubled braces give one literal brace, so "{{{0}}}" is a brace, the placeholder and a brace. A
// positive width aligns right and a negative one left. 'x' - 'x' is the int 0, while a plain char
// prints as a character and a signed char as a number. A null argument prints nothing, which
// leaves two spaces in "True  2.5".
TEST(StrUtilTest, FormatsPlaceholdersWidthsAndBraces) {
    EXPECT_EQ(StrUtil::Format("{0}-{1}", 1, "a"), "1-a");
    EXPECT_EQ(StrUtil::Format("{{0}}", 1), "{0}");
    EXPECT_EQ(StrUtil::Format("{{{0}}}", 7), "{7}");
    EXPECT_EQ(StrUtil::Format("[{0,5}|{0,-5}]", "ab"), "[   ab|ab   ]");
    EXPECT_EQ(StrUtil::Format("{1}{0}{1}", 'x' - 'x', std::string("b")), "b0b");
    EXPECT_EQ(StrUtil::Format("{0}{1:D2}", 'x', static_cast<signed char>(7)), "x07");
    EXPECT_EQ(StrUtil::Format("{0,6:F1}|{0:X}", 255), " 255.0|FF");
    EXPECT_EQ(StrUtil::Format("{0} {1} {2}", true, nullptr, 2.5f), "True  2.5");
    const std::vector<FormatArg> many{1, 2, 3, 4};
    EXPECT_EQ(StrUtil::Format("{3}{2}{1}{0}", many), "4321");
}

TEST(StrUtilTest, ArgumentsOwnTheirText) {
    // Longer than any short-string buffer, so the texts live on the heap and die with their
    // temporaries.
    const std::string first(64, 'a');
    const std::string second(64, 'b');
    // Covers three ways in: a string, a string inside std::any and a string_view. Each source
    // temporary dies at the end of this statement, so an argument that kept a pointer would read
    // freed memory in Format.
    const std::vector<FormatArg> args{std::string(first), std::any(std::string(second)),
                                      std::string_view(std::string(first))};
    const std::string reuse(64, 'z');  // likely takes a freed block
    EXPECT_EQ(StrUtil::Format("{0}|{1}|{2}", args), first + "|" + second + "|" + first);
    EXPECT_EQ(StrUtil::Format("[{0}]", static_cast<const char*>(nullptr)), "[]");
}

// Padding counts code points. The three-byte character in width 4 gets three spaces, and the
// four-byte one in width 2 gets one, so it counts as a single character. Text that already fills
// its width is left as it is.
TEST(StrUtilTest, WidthsCountCharactersNotBytes) {
    const struct {
        const char* format;
        const char* text;
        const char* expected;
    } cases[] = {
        {"[{0,4}]", "\xe4\xb8\xad", "[   \xe4\xb8\xad]"},
        {"[{0,-3}]", "\xe4\xb8\xad\xe6\x96\x87", "[\xe4\xb8\xad\xe6\x96\x87 ]"},
        {"[{0,2}]", "\xf0\x9f\x98\x80", "[ \xf0\x9f\x98\x80]"},
        {"[{0,1}]", "\xe4\xb8\xad", "[\xe4\xb8\xad]"},
        {"[{0,3}]", "a\xc3\xa9", "[ a\xc3\xa9]"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StrUtil::Format(c.format, c.text), c.expected) << c.format;
    }
}

// The digit count of D excludes the sign, so -7 with D3 is "-007". X follows the argument's own
// size: -1 gives eight F digits as an int and sixteen as an int64_t. F, N and P default to two
// decimals and E to six, with an exponent of at least three digits. The large decimal and the
// largest uint64_t must keep every digit, which a detour through double would lose. A number
// format on text is ignored.
TEST(StrUtilTest, StandardNumberFormats) {
    const FormatCase cases[] = {
        {"{0:D5}", 42, "00042"},
        {"{0:D}", -42, "-42"},
        {"{0:D3}", -7, "-007"},
        {"{0:X}", -1, "FFFFFFFF"},
        {"{0:x4}", 255, "00ff"},
        {"{0:X}", std::int64_t{-1}, "FFFFFFFFFFFFFFFF"},
        {"{0:X2}", std::uint8_t{10}, "0A"},
        {"{0:F}", 3, "3.00"},
        {"{0:F2}", 2.345, "2.35"},
        {"{0:F2}", 0.125, "0.13"},  // an exact tie rounds away from zero
        {"{0:F1}", 0.15, "0.1"},    // 0.15 is just below the tie in binary
        {"{0:F50}", 0.1, "0.10000000000000000555111512312578270211815834045410"},  // exact
        {"{0:F0}", 2.5, "3"},
        {"{0:F0}", -2.5, "-3"},
        {"{0:F2}", -0.001, "-0.00"},
        {"{0:N}", 1234567.891, "1,234,567.89"},
        {"{0:N0}", -1234567, "-1,234,567"},
        {"{0:E}", 1234.5678, "1.234568E+003"},
        {"{0:e2}", 0.000123, "1.23e-004"},
        {"{0:P}", 0.125, "12.50 %"},
        {"{0:P0}", 0.5, "50 %"},
        {"{0}", 0.1 + 0.2, "0.30000000000000004"},
        {"{0}", 1e15, "1E+15"},
        {"{0}", 123456789012345.0, "123456789012345"},
        {"{0}", 0.0001, "0.0001"},
        {"{0}", 0.00001, "1E-05"},
        {"{0}", 16777216.0f, "16777216"},
        {"{0}", 1e7f, "1E+07"},
        {"{0:G3}", 3.14159, "3.14"},
        {"{0:F2}", Decimal::Parse("123456789012345678901234567.125"),
         "123456789012345678901234567.13"},
        {"{0}", Decimal::Parse("1.50"), "1.5"},
        {"{0:F3}", std::uint64_t{18446744073709551615ULL}, "18446744073709551615.000"},
        {"{0:D2}", "text", "text"},
    };
    for (const auto& c : cases) {
        // The value is already a FormatArg, so it goes through the vector form of Format.
        const std::vector<FormatArg> args{c.arg};
        EXPECT_EQ(StrUtil::Format(c.format, args), c.expected) << c.format << " -> " << c.expected;
    }
}

// Format gets the single argument 5, so index 1 is already out of range. The table compares a
// fragment of the message, which leaves the rest of the wording free.
TEST(StrUtilTest, BadFormatsNameTheProblem) {
    const struct {
        const char* format;
        const char* fragment;
    } cases[] = {
        {"{0", "'{' without '}'"},
        {"a}b", "a lone '}'"},
        {"{1}", "argument 1 does not exist (1 given)"},
        {"{x}", "expected an argument index"},
        {"{0,}", "expected a width"},
        {"{0:Q2}", "unsupported number format 'Q2'"},
        {"{0:C2}", "unsupported number format 'C2'"},
        {"{0:F123}", "unsupported number format 'F123'"},
    };
    for (const auto& c : cases) {
        try {
            StrUtil::Format(c.format, 5);
            ADD_FAILURE() << c.format << " was accepted";
        } catch (const FormatError& error) {
            EXPECT_NE(std::string(error.what()).find(c.fragment), std::string::npos)
                << error.what();
        }
    }
    // D and X are refused by type, not by value: Decimal(3) is whole and still fails. A std::any
    // holding a type the formatter does not know fails even without a format.
    EXPECT_THROW(StrUtil::Format("{0:D}", 1.5), FormatError);
    EXPECT_THROW(StrUtil::Format("{0:X}", Decimal(3)), FormatError);
    EXPECT_THROW(StrUtil::Format("{0}", std::any(std::vector<int>{})), FormatError);
}

TEST(StrUtilTest, AnyArgumentsAndTheSharedBuilder) {
    EXPECT_EQ(StrUtil::Format("{0}/{1}/{2}", std::any(12), std::any(std::string("s")), std::any()),
              "12/s/");
    // StrBuilder hands back one shared string and clears it on each call, so text built through an
    // earlier reference is lost once someone calls it again. Clearing keeps the reserved capacity
    // of at least 4096.
    std::string& builder = StrUtil::StrBuilder();
    builder += "left over";
    EXPECT_TRUE(StrUtil::StrBuilder().empty());
    EXPECT_GE(StrUtil::StrBuilder().capacity(), 4096u);
}

// Callers may hold the returned reference, so the cache must not move its texts. The loop adds the
// values -50 to 49 to force growth, then the address for 7 is compared again.
TEST(StrUtilTest, ToStrHandsOutTheSameTextObject) {
    const std::string& first = StrUtil::ToStr(7);
    EXPECT_EQ(first, "7");
    EXPECT_EQ(&StrUtil::ToStr(7), &first);
    for (int i = -50; i < 50; ++i) {
        StrUtil::ToStr(i);  // growing the cache keeps earlier texts in place
    }
    EXPECT_EQ(&StrUtil::ToStr(7), &first);
    // The smallest int is written as a subtraction because 2147483648 does not fit in an int, so
    // negating that literal would give a wider type.
    EXPECT_EQ(StrUtil::ToStr(-2147483647 - 1), "-2147483648");
}
