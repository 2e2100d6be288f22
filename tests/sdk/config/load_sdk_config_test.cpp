/*
 * Checks how the app settings file is found, read and applied to the SDK. LoadSdkConfig reads the
 * file, then writes the global switches and the fields that the caller passes in, and raises
 * events for the features turned on. A file that yields no record leaves all of these as they
 * were. The test selection, the log switches and the event bus are shared by the whole process, so
 * a guard is set up before each load.
 */
#include <gtest/gtest.h>

#include <any>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/log.h"
#include "sdk/config/LoadSdkConfig.h"
#include "sdk/config/LogTag.h"
#include "sdk/config/SDKConfig.h"
#include "sdk_config_fixture.h"

namespace {

using SDK::Config::AppConfig;
using SDK::Config::LogTag;
using SDK::Config::SDKConfig;

// The facade's fields, set away from what the files below give, so that every write shows.
struct Facade {
    bool TestDevice = true;
    bool IsShowBanner = true;
    bool IsMultipleRewardAd = true;
    std::int32_t m_AdLoadCD = 60;

    // The returned value refers to the members of this object, which is how a test sees the writes
    // after the call. The Facade must therefore live at least as long as the load.
    SDK::Config::SdkConfigFields fields() {
        return {TestDevice, IsShowBanner, IsMultipleRewardAd, m_AdLoadCD};
    }
    bool untouched() const {
        return TestDevice && IsShowBanner && IsMultipleRewardAd && m_AdLoadCD == 60;
    }
};

class LoadSdkConfigTest : public ::testing::Test {
  protected:
    // The file is written before the load and replaces the one from an earlier call.
    void Load(const std::string& appconfig) {
        device.WriteFolder("appconfig.json", appconfig);
        SDK::Config::LoadSdkConfig(facade.fields());
    }

    // Members are built in this order and destroyed in reverse. The guard is in place before
    // anything can change a switch and goes last.
    sdk_test::SdkSwitchesGuard guard;
    sdk_test::PackageDevice device;
    sdk_test::SdkEventJournal events;
    engine::ScopedLogCapture log;
    Facade facade;
};

TEST_F(LoadSdkConfigTest, AFileOfOnlyIsTestAdFalseSelectsReleaseAndTurnsTheRestOff) {
    Load(R"({"IsTestAd": false})");
    EXPECT_FALSE(SDKConfig::IsTest);
    EXPECT_EQ(SDKConfig::RewardedAdID1(), SDKConfig::r_RewardedAdID1);
    EXPECT_FALSE(facade.TestDevice);
    EXPECT_FALSE(facade.IsShowBanner);
    EXPECT_FALSE(facade.IsMultipleRewardAd);
    // The load writes the values of left-out members too: the cooldown goes from 60 to 0 instead
    // of keeping its old value.
    EXPECT_EQ(facade.m_AdLoadCD, 0);
    EXPECT_FALSE(engine::Log::enabled());
    EXPECT_FALSE(LogTag::logEnabled);
    EXPECT_TRUE(events.entries.empty());
    // Written before the switches go off; the switch line after them is not.
    EXPECT_EQ(log.lines(), std::vector<std::string>{
                               "<color=green>tzGameSdk__release adid   testdevice False</color>"});
}

TEST_F(LoadSdkConfigTest, GMEnableIsRaisedBeforeLogEnableWhichCarriesTrue) {
    Load(R"({"IsTestAd": true, "LogEnable": true, "ShowGM": true, "TestDevice": true,
             "IsShowBanner": true, "AdLoadCD": 30, "AdFirstLoadCD": 3})");
    EXPECT_TRUE(SDKConfig::IsTest);
    EXPECT_TRUE(facade.TestDevice);
    EXPECT_TRUE(facade.IsShowBanner);
    EXPECT_FALSE(facade.IsMultipleRewardAd);
    EXPECT_EQ(facade.m_AdLoadCD, 30);
    EXPECT_TRUE(engine::Log::enabled());
    EXPECT_TRUE(LogTag::logEnabled);
    // The order of the two events is part of the contract. The assertion stops the test here,
    // because the lines below index into the entries.
    ASSERT_EQ(events.names(), (std::vector<std::string>{"GMEnable", "LOG_Enable"}));
    EXPECT_FALSE(events.entries[0].argument.has_value());
    // The type is asserted first, since any_cast throws when the argument holds something else.
    ASSERT_EQ(events.entries[1].argument.type(), typeid(bool));
    EXPECT_TRUE(std::any_cast<bool>(events.entries[1].argument));
    EXPECT_EQ(log.lines(), (std::vector<std::string>{
                               "<color=green>tzGameSdk__test adid   testdevice True</color>",
                               "<color=green>tzGameSdk__LogEnable: True</color>"}));
}

TEST_F(LoadSdkConfigTest, ShowGMWithLoggingOffRaisesOnlyGMEnable) {
    Load(R"({"ShowGM": true})");
    // With logging off no LOG_Enable is raised, not even one that carries false.
    EXPECT_EQ(events.names(), std::vector<std::string>{"GMEnable"});
    // "IsTestAd" left out is false: the release set.
    EXPECT_FALSE(SDKConfig::IsTest);
}

TEST_F(LoadSdkConfigTest, AFileThatYieldsNoRecordChangesNothing) {
    struct Case {
        const char* what;
        std::optional<std::string> text;
        bool warned;
    };
    // "no file" first: the later cases replace the file.
    const Case cases[] = {
        {"no file", std::nullopt, false},
        {"an empty file", "", false},
        {"a JSON null", "null", false},
        {"a cut-off object", R"({"IsTestAd": false, "LogEnable": )", true},
        {"an array", R"([{"IsTestAd": false}])", true},
        {"a member of the wrong type", R"({"IsTestAd": false, "AdLoadCD": "0"})", true},
    };
    for (const Case& c : cases) {
        if (c.text) {
            device.WriteFolder("appconfig.json", *c.text);
        }
        // The cases share one log, so it is cleared to count the lines of this case alone.
        log.sink().Clear();
        Facade untouched;
        SDK::Config::LoadSdkConfig(untouched.fields());
        EXPECT_TRUE(SDKConfig::IsTest) << c.what;
        EXPECT_TRUE(LogTag::logEnabled) << c.what;
        EXPECT_TRUE(engine::Log::enabled()) << c.what;
        EXPECT_TRUE(untouched.untouched()) << c.what;
        EXPECT_TRUE(events.entries.empty()) << c.what;
        if (c.warned) {
            // The count is asserted before the first entry is read, which would not exist if
            // nothing had been logged.
            ASSERT_EQ(log.lines().size(), 1u) << c.what;
            EXPECT_EQ(log.sink().entries()[0].level, engine::LogLevel::Warning) << c.what;
            EXPECT_TRUE(log.Contains("appconfig.json: ")) << c.what;
        } else {
            EXPECT_TRUE(log.lines().empty()) << c.what;
        }
    }
}

// The file is read where the platform keeps package data: inside the app package on Android,
// through a file address on iOS and a macOS development run, as a plain path elsewhere.
TEST(ReadAppConfigTest, ReadsThePackageDataOfEachPlatform) {
    struct Case {
        engine::PlatformKind platform;
        bool inApk;
    };
    const Case cases[] = {
        {engine::PlatformKind::Android, true},
        {engine::PlatformKind::IPhone, false},
        {engine::PlatformKind::MacEditor, false},
        {engine::PlatformKind::Linux, false},
    };
    for (const Case& c : cases) {
        sdk_test::PackageDevice device(c.platform);
        // Both places hold a file, with different contents. Reading the wrong one gives ShowGM
        // true and a cooldown of 0 instead of 7, so a mix-up cannot pass unnoticed.
        const std::string elsewhere = R"({"ShowGM": true})";
        const std::string here = R"({"AdLoadCD": 7})";
        device.WriteApk("appconfig.json", c.inApk ? here : elsewhere);
        device.WriteFolder("appconfig.json", c.inApk ? elsewhere : here);
        const std::optional<AppConfig> config = SDK::Config::ReadAppConfig();
        ASSERT_TRUE(config.has_value()) << engine::ToString(c.platform);
        EXPECT_EQ(config->AdLoadCD, 7) << engine::ToString(c.platform);
        EXPECT_FALSE(config->ShowGM) << engine::ToString(c.platform);
    }
}

}  // namespace
