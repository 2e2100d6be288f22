/*
 * Checks where the token of the test event comes from and that sending an event does nothing
 * visible. The token configuration reads appconfig.json when it is constructed, so each case
 * writes the file first and then compares the resulting map. The manager's test sends keys, steps
 * a frame and expects an empty log.
 */
#include "sdk/analytics/AttributionMgr.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "platform/engine.h"
#include "platform/log.h"
#include "sdk/config/sdk_config_fixture.h"

namespace {

using SDK::AttributionEventTokenConfig;

TEST(AttributionEventTokenConfigTest, TheTestEventsTokenComesFromTheAppSettings) {
    struct Case {
        const char* settings;  // nullptr: no settings file
        const char* token;
        bool warned;
    };
    const Case cases[] = {
        {R"({"AttributionTestEventToken": "wxyzab"})", "wxyzab", false},
        {R"({"AdLoadCD": 30})", "qvmkex", false},
        {nullptr, "qvmkex", false},
        {"", "qvmkex", false},
        // A malformed file is refused whole, its token included.
        {R"({"AttributionTestEventToken": "WXYZAB"})", "qvmkex", true},
        {R"({"AttributionTestEventToken": "wxyzab", "AdLoadCD": "x"})", "qvmkex", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.settings ? c.settings : "no file");
        const sdk_test::SdkSwitchesGuard switches;
        sdk_test::PackageDevice package;
        // A null pointer leaves the device without a file, while an empty string writes an empty
        // one. Both give the built-in token without a warning.
        if (c.settings) {
            package.Write("appconfig.json", c.settings);
        }
        const engine::ScopedLogCapture log;
        const AttributionEventTokenConfig config;
        // The whole map is compared, so the configuration must hold this one event and nothing
        // else.
        EXPECT_EQ(config.m_EventToken, (std::map<std::string, std::string>{{"测试事件", c.token}}));
        EXPECT_EQ(log.Count("appconfig.json"), c.warned ? 1u : 0u);
    }
}

TEST(AttributionMgrTest, SendingAnEventHasNoEffect) {
    const sdk_test::SdkSwitchesGuard switches;
    sdk_test::PackageDevice package;
    package.Write("appconfig.json", R"({"AttributionTestEventToken": "wxyzab"})");
    engine::Engine engine;
    const auto manager =
        engine::GameObject::Create("Attribution")->AddComponent<SDK::AttributionMgr>();
    // The capture starts after the manager is created, so the log holds just what sending and the
    // following frame write.
    const engine::ScopedLogCapture log;
    for (const char* key : {"测试事件", "unknown event", ""}) {
        manager->SendAttribution(key);
    }
    engine.Step(0.1);
    EXPECT_TRUE(log.lines().empty());
}

}  // namespace
