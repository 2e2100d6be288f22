/*
 * Checks the lines LogTag writes, read back through a ScopedLogCapture, and the text that
 * LogTag::Text makes of a std::any. The tests that log hold an SdkSwitchesGuard, so a changed
 * logEnabled is put back when they end. The last test calls Text directly and compares its result,
 * without a capture.
 */
#include <gtest/gtest.h>

#include <any>
#include <cstddef>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/log.h"
#include "sdk/config/LogTag.h"
#include "sdk_config_fixture.h"

namespace sdk_test {
// Brings no text of its own, so Text has to answer with the type's name. The enclosing namespace
// is part of the expected "sdk_test.Probe".
struct Probe {};
}  // namespace sdk_test

namespace {

using SDK::Config::LogTag;

TEST(LogTagTest, WritesTheTaggedGreenLine) {
    const sdk_test::SdkSwitchesGuard guard;
    const engine::ScopedLogCapture log;
    LogTag::Log(std::string("Ad Inited"));
    EXPECT_EQ(log.lines(), std::vector<std::string>{"<color=green>tzGameSdk__Ad Inited</color>"});
}

TEST(LogTagTest, AnEmptyMessageIsNullAndOnlyTheUntaggedFormObeysTheSwitch) {
    const sdk_test::SdkSwitchesGuard guard;
    const std::string nullLine = "<color=green>tzGameSdk__null</color>";
    {
        const engine::ScopedLogCapture log;
        LogTag::Log(std::any());
        LogTag::Log("tzGameSdk", std::any());
        EXPECT_EQ(log.lines(), (std::vector<std::string>{nullLine, nullLine}));
    }
    // From here the form without a tag is silent, while the tagged form still writes, even when
    // given the same tag. Three calls therefore leave two lines.
    LogTag::logEnabled = false;
    const engine::ScopedLogCapture log;
    LogTag::Log(std::string("hidden"));
    LogTag::Log("tzGameSdk", std::any());
    LogTag::Log("other", std::string("shown"));
    EXPECT_EQ(log.lines(),
              (std::vector<std::string>{nullLine, "<color=green>other__shown</color>"}));
}

TEST(LogTagTest, MessagesOfEveryKindBecomeTheirText) {
    struct Case {
        const char* what;
        std::any message;
        std::string text;
    };
    // A typed variable makes the any hold a const char* that is null, which is another held type
    // than the std::nullptr_t of the case after it.
    const char* noText = nullptr;
    const Case cases[] = {
        {"a text", std::string("a <b> c"), "a <b> c"},
        {"a literal", "literal", "literal"},
        {"a text view", std::string_view("view"), "view"},
        {"the empty text is no null", std::string(), ""},
        {"a null character pointer", noText, "null"},
        {"a null pointer", nullptr, "null"},
        {"true", true, "True"},
        {"false", false, "False"},
        {"an integer", -42, "-42"},
        {"a float", 0.5f, "0.5"},
        {"an object without a text of its own", sdk_test::Probe{}, "sdk_test.Probe"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LogTag::Text(c.message), c.text) << c.what;
    }
}

}  // namespace
