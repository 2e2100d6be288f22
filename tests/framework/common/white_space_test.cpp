#include <gtest/gtest.h>

#include <string_view>

#include "framework/common/WhiteSpace.h"

TEST(WhiteSpaceTest, TrimsAsciiAndUnicodeSpacesOnly) {
    const struct {
        std::string_view text;
        std::string_view trimmed;
    } cases[] = {
        {" \t\r\n\v\fa b\t ", "a b"},
        {"\xE3\x80\x80\xE4\xB8\xAD\xE3\x80\x80", "\xE4\xB8\xAD"},  // U+3000 around a CJK letter
        {"\xC2\xA0x\xC2\xA0", "x"},                                // U+00A0
        {"\xE2\x80\x80\xE2\x80\x8A\xE2\x80\xAFy\xE2\x81\x9F\xC2\x85",
         "y"},                                                       // U+2000..U+205F, U+0085
        {"\xE2\x80\x8Bz\xE2\x80\x8B", "\xE2\x80\x8Bz\xE2\x80\x8B"},  // U+200B is not a space
        {"\xE3\x80\x80", ""},
        {"", ""},
        {" \xA0", "\xA0"},           // a stray continuation byte is text, not a space
        {"a\xE3\x80", "a\xE3\x80"},  // a cut-off sequence stays
        {"\xE3\x80\x80\xE3", "\xE3"},
        {"\x80\xE3\x80\x80", "\x80"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(WhiteSpace::Trim(c.text), c.trimmed) << c.text;
    }
}
