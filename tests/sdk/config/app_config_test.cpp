/*
 * Checks how the text of the app settings becomes a record. Parse has three outcomes, and the
 * tests keep them apart: a record for a JSON object, no value for text that holds nothing, and
 * std::invalid_argument for anything malformed. Members left out keep false, zero or an empty
 * default, and unknown members are skipped.
 */
#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>

#include "sdk/config/AppConfig.h"
#include "support/nested_json.h"

namespace {

using SDK::Config::AppConfig;

AppConfig Record(const std::string& text) {
    const std::optional<AppConfig> parsed = AppConfig::Parse(text);
    EXPECT_TRUE(parsed.has_value()) << text;
    // A missing record is reported as a failure, and a default one is returned so that the test
    // can go on without reading an empty optional.
    return parsed.value_or(AppConfig{});
}

TEST(AppConfigTest, EveryMemberIsReadByItsName) {
    const AppConfig config = Record(R"({"IsTestAd": true, "LogEnable": true, "ShowGM": true,
        "AdLoadCD": 45, "AdFirstLoadCD": 12, "IsShowBanner": true, "IsMultipleRewardAd": true,
        "TestDevice": true, "AttributionTestEventToken": "zzabcq"})");
    EXPECT_TRUE(config.IsTestAd);
    EXPECT_TRUE(config.LogEnable);
    EXPECT_TRUE(config.ShowGM);
    EXPECT_EQ(config.AdLoadCD, 45);
    EXPECT_EQ(config.AdFirstLoadCD, 12);
    EXPECT_TRUE(config.IsShowBanner);
    EXPECT_TRUE(config.IsMultipleRewardAd);
    EXPECT_TRUE(config.TestDevice);
    EXPECT_EQ(config.AttributionTestEventToken, "zzabcq");
}

TEST(AppConfigTest, MembersLeftOutKeepFalseAndZero) {
    struct Case {
        const char* text;
        AppConfig expected;
    };
    AppConfig logOnly;
    logOnly.LogEnable = true;
    AppConfig cooldownOnly;
    cooldownOnly.AdLoadCD = -5;
    AppConfig extremes;
    extremes.AdLoadCD = 2147483647;
    // The lowest 32-bit value is written as a subtraction because 2147483648 does not fit an int
    // before the minus sign is applied.
    extremes.AdFirstLoadCD = -2147483647 - 1;
    // A byte order mark, blanks and CRLF line ends around the object are accepted. Names are
    // case-sensitive, so "logenable" counts as unknown.
    const Case cases[] = {
        {"{}", AppConfig{}},
        {R"({"IsTestAd": false})", AppConfig{}},
        {R"({"LogEnable": true})", logOnly},
        {"\xEF\xBB\xBF {\r\n\"AdLoadCD\": -5\r\n}\r\n", cooldownOnly},
        {R"({"AdLoadCD": 2147483647, "AdFirstLoadCD": -2147483648})", extremes},
        // Members of other names, however nested, are ignored.
        {R"({"Unknown": {"a": [1, 2]}, "logenable": true, "LogEnable": true})", logOnly},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Record(c.text), c.expected) << c.text;
    }
    // The value of an unknown member still has to be read to find its end. At 100000 levels, a
    // parser that calls itself for each level could run out of stack.
    const std::string deep =
        R"({"Deep": )" + test_support::NestedArrays(100000) + R"(, "LogEnable": true})";
    EXPECT_EQ(Record(deep), logOnly);
}

TEST(AppConfigTest, TextThatHoldsNothingYieldsNoRecord) {
    for (const char* text : {"", "  \r\n\t", "null", " null \n"}) {
        EXPECT_EQ(AppConfig::Parse(text), std::nullopt) << '"' << text << '"';
    }
}

TEST(AppConfigTest, MalformedTextIsRefusedNamingTheFault) {
    struct Case {
        const char* text;
        // This text must occur in the error message, so whoever edits the file can see which
        // member is wrong.
        const char* named;
    };
    // The numbers lie just outside the 32-bit range: 2147483648 is one above the highest value and
    // -2147483649 one below the lowest. A token has exactly six lowercase ASCII letters, so five,
    // seven, a capital, a digit and an accented letter are all refused.
    const Case cases[] = {
        {R"({"IsTestAd": false)", "not a JSON object"},
        {R"({"IsTestAd": false} x)", "not a JSON object"},
        {"[]", "not a JSON object"},
        {"42", "not a JSON object"},
        {R"("IsTestAd")", "not a JSON object"},
        {R"({"IsTestAd": "false"})", "IsTestAd"},
        {R"({"LogEnable": 1})", "LogEnable"},
        {R"({"TestDevice": null})", "TestDevice"},
        {R"({"AdLoadCD": 1.5})", "AdLoadCD"},
        {R"({"AdLoadCD": "60"})", "AdLoadCD"},
        {R"({"AdLoadCD": true})", "AdLoadCD"},
        {R"({"AdLoadCD": 2147483648})", "AdLoadCD"},
        {R"({"AdFirstLoadCD": -2147483649})", "AdFirstLoadCD"},
        {R"({"AdFirstLoadCD": 18446744073709551615})", "AdFirstLoadCD"},
        {R"({"AttributionTestEventToken": "abcde"})", "AttributionTestEventToken"},
        {R"({"AttributionTestEventToken": "abcdefg"})", "AttributionTestEventToken"},
        {R"({"AttributionTestEventToken": "abCdef"})", "AttributionTestEventToken"},
        {R"({"AttributionTestEventToken": "abc1ef"})", "AttributionTestEventToken"},
        {R"({"AttributionTestEventToken": "\u00e9bcdef"})", "AttributionTestEventToken"},
        {R"({"AttributionTestEventToken": null})", "AttributionTestEventToken"},
        {R"({"AttributionTestEventToken": 123456})", "AttributionTestEventToken"},
    };
    for (const Case& c : cases) {
        try {
            AppConfig::Parse(c.text);
            // This is reached when Parse returns without throwing. Exceptions of other types are
            // not caught here, so they fail the test as well.
            ADD_FAILURE() << "accepted " << c.text;
        } catch (const std::invalid_argument& error) {
            EXPECT_NE(std::string(error.what()).find(c.named), std::string::npos)
                << c.text << ": " << error.what();
        }
    }
}

}  // namespace
