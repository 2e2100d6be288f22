/*
 * Checks lenient number parsing, which answers zero for bad text, and the functions that cut up
 * file paths, some of which throw when there is no extension.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "framework/common/StringUtil.h"

// The whole text must be a number apart from surrounding white space: "12a" gives 0, not 12. Each
// type has its own limit, so 2147483648, one past the largest int, is 0 as an int but intact as a
// long long. Floats too large or too small for the type also give 0.
TEST(StringUtilTest, LenientNumbers) {
    const struct {
        const char* text;
        int asInt;
        long long asLong;
        float asFloat;
    } cases[] = {
        {" 42 ", 42, 42, 42.0f},
        {"+7", 7, 7, 7.0f},
        {"-12", -12, -12, -12.0f},
        {"12a", 0, 0, 0.0f},
        {"", 0, 0, 0.0f},
        {"1.5", 0, 0, 1.5f},
        {"\t-0.25\r\n", 0, 0, -0.25f},
        {"2147483648", 0, 2147483648LL, 2147483648.0f},
        {"99999999999999999999", 0, 0, 1e20f},
        {"1e3", 0, 0, 1000.0f},
        {"+-1", 0, 0, 0.0f},
        {"inf", 0, 0, 0.0f},
        {"1e99", 0, 0, 0.0f},
        {"1e-99", 0, 0, 0.0f},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StringUtil::ToInt(c.text), c.asInt) << c.text;
        EXPECT_EQ(StringUtil::ToLong(c.text), c.asLong) << c.text;
        EXPECT_EQ(StringUtil::ToFloat(c.text), c.asFloat) << c.text;
    }
}

TEST(StringUtilTest, FileNamePieces) {
    // This one returns the name without its last extension; the next one returns it with the
    // extension.
    EXPECT_EQ(StringUtil::GetFileNameHasExtension("a/b/c.txt"), "c");
    EXPECT_EQ(StringUtil::GetFileNameNoExtension("a/b/c.txt"), "c.txt");
    EXPECT_EQ(StringUtil::GetFileNameDelExtension("a/b/c.txt"), "a/b/c");
    EXPECT_EQ(StringUtil::GetFileNameHasExtension("c.tar.gz"), "c.tar");
    EXPECT_EQ(StringUtil::GetFileNameNoExtension("plain"), "plain");
    // The dot in "a.d/c" belongs to the directory, so it does not count as an extension.
    for (const char* bad : {"a/b/c", "a.d/c", ""}) {
        EXPECT_THROW(StringUtil::GetFileNameHasExtension(bad), std::invalid_argument) << bad;
        EXPECT_THROW(StringUtil::GetFileNameDelExtension(bad), std::invalid_argument) << bad;
    }
}
