/*
 * Pins down how a device profile is read from JSON and how the current device answers and changes
 * at run time. The profile tests turn text into a plain value that is compared with an expected
 * one, or into a DeviceProfileError whose message must name the culprit. The device tests use
 * static calls on Device, which act on the innermost ScopedDevice alive, so each test creates one
 * before its first call.
 */
#include "platform/device.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "support/scratch_folder.h"

namespace {

using engine::Device;
using engine::DeviceProfile;
using engine::DeviceProfileError;
using engine::NetworkReachability;
using engine::PlatformKind;
using engine::SystemLanguage;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

TEST(DeviceProfileTest, ReadsEveryKey) {
    const DeviceProfile profile = DeviceProfile::Parse(R"({
        "platform": "WindowsEditor",
        "screenWidth": 2400, "screenHeight": 1080,
        "systemLanguage": "ChineseTraditional",
        "internetReachability": "CarrierDataNetwork",
        "graphicsDeviceVendor": "Intel", "graphicsDeviceVendorId": 32902,
        "graphicsMemorySize": 8192, "systemMemorySize": 12000, "processorCount": 16,
        "productName": "迷途之境", "packageId": "com.example.game",
        "appPackagePath": "/apps/game.apk", "packageDataFolder": "/apps/assets",
        "writableDataFolder": "/data/game", "sleepTimeout": -1,
        "desktopDevelopmentRun": false
    })");
    DeviceProfile expected;
    expected.platform = PlatformKind::WindowsEditor;
    expected.screenWidth = 2400;
    expected.screenHeight = 1080;
    expected.systemLanguage = SystemLanguage::ChineseTraditional;
    expected.internetReachability = NetworkReachability::CarrierDataNetwork;
    expected.graphicsDeviceVendor = "Intel";
    expected.graphicsDeviceVendorId = 32902;
    expected.graphicsMemorySize = 8192;
    expected.systemMemorySize = 12000;
    expected.processorCount = 16;
    expected.productName = "迷途之境";
    expected.packageId = "com.example.game";
    expected.appPackagePath = "/apps/game.apk";
    expected.packageDataFolder = "/apps/assets";
    expected.writableDataFolder = "/data/game";
    expected.sleepTimeout = engine::kSleepNever;
    // An editor platform turns this on by default, so the explicit false in the JSON shows that
    // the key overrides the default.
    expected.desktopDevelopmentRun = false;
    EXPECT_EQ(profile, expected);
    // The round trip needs ToJson to write the false as well: left out, it would come back as true
    // under WindowsEditor.
    EXPECT_EQ(DeviceProfile::FromJson(profile.ToJson()), profile);
}

TEST(DeviceProfileTest, MissingKeysKeepTheDefaults) {
    EXPECT_EQ(DeviceProfile::Parse("{}"), DeviceProfile{});
    const DeviceProfile partial = DeviceProfile::Parse(R"({"screenWidth": 720})");
    EXPECT_EQ(partial.screenWidth, 720);
    // Compared with a default-built profile and not with a number, so a new default height does
    // not break this test. The default platform, by contrast, is fixed to Android below.
    EXPECT_EQ(partial.screenHeight, DeviceProfile{}.screenHeight);
    EXPECT_EQ(partial.platform, PlatformKind::Android);
}

TEST(DeviceProfileTest, ADevelopmentRunIsAnEditorsByDefaultAndOnlyAnEditors) {
    struct Case {
        const char* platform;
        bool expected;
    };
    for (const Case& c : {Case{"MacEditor", true}, Case{"WindowsEditor", true},
                          Case{"Linux", false}, Case{"Android", false}, Case{"IPhone", false}}) {
        // The raw string ends just after the quote that opens the value, so for Linux the pieces
        // join to {"platform": "Linux"}. The run flag is absent and has to come from the platform.
        const std::string json = std::string(R"({"platform": ")") + c.platform + "\"}";
        EXPECT_EQ(DeviceProfile::Parse(json).desktopDevelopmentRun, c.expected) << c.platform;
    }
    // An explicit false wins over an editor's default. The opposite, true on Android, is refused
    // in the table of bad values below.
    EXPECT_FALSE(
        DeviceProfile::Parse(R"({"platform": "MacEditor", "desktopDevelopmentRun": false})")
            .desktopDevelopmentRun);
    // Fixes the number itself, so giving the enumerators another order fails here.
    EXPECT_EQ(static_cast<int>(PlatformKind::MacEditor), 0);
}

TEST(DeviceProfileTest, BadValuesAreErrorsNamingTheKey) {
    struct Case {
        const char* json;
        // Text the message must contain: for a bad value or an unknown key, the key in its quotes.
        const char* mentions;
    };
    // Some cases are well-formed JSON with a value that does not fit: 1920.5 is not whole and
    // 99999999999 is above 2147483647, the most a 32-bit int holds. 1e99999 overflows a double, so
    // it is reported as text that is not valid JSON. "screenWidht" is misspelt on purpose, since
    // an unknown key must be an error and not be passed over.
    const Case cases[] = {
        {R"({"screenWidth": "1080"})", "\"screenWidth\""},
        {R"({"screenHeight": 1920.5})", "\"screenHeight\""},
        {R"({"screenHeight": 0})", "\"screenHeight\""},
        {R"({"processorCount": 99999999999})", "\"processorCount\""},
        {R"({"systemMemorySize": -1})", "\"systemMemorySize\""},
        {R"({"sleepTimeout": -3})", "\"sleepTimeout\""},
        {R"({"platform": "Windows"})", "\"platform\""},
        {R"({"platform": 0})", "\"platform\""},
        {R"({"systemLanguage": "Klingon"})", "\"systemLanguage\""},
        {R"({"internetReachability": null})", "\"internetReachability\""},
        {R"({"packageId": ["com.example"]})", "\"packageId\""},
        {R"({"desktopDevelopmentRun": "true"})", "\"desktopDevelopmentRun\""},
        {R"({"platform": "Android", "desktopDevelopmentRun": true})", "\"desktopDevelopmentRun\""},
        {R"({"screenWidht": 720})", "\"screenWidht\""},
        {R"([1, 2])", "JSON object"},
        {R"({"screenWidth": 720,)", "not valid JSON"},
        {R"({"screenWidth": 1e99999})", "not valid JSON"},
    };
    for (const Case& c : cases) {
        try {
            DeviceProfile::Parse(c.json);
            // Reached only if Parse returned. ADD_FAILURE records it and lets the remaining cases
            // run, where FAIL would leave the test.
            ADD_FAILURE() << "accepted " << c.json;
        } catch (const DeviceProfileError& error) {
            EXPECT_THAT(error.what(), HasSubstr(c.mentions)) << c.json;
        }
    }
}

TEST(DeviceProfileTest, UnknownNamesListTheKnownOnes) {
    try {
        // Names are matched with their case, so android is not Android.
        DeviceProfile::Parse(R"({"platform": "android"})");
        FAIL() << "accepted a misspelt platform";
    } catch (const DeviceProfileError& error) {
        EXPECT_THAT(error.what(), HasSubstr("MacEditor, WindowsEditor, Linux, Android or IPhone"));
    }
}

TEST(DeviceProfileTest, LoadsAFileAndNamesItInErrors) {
    const auto folder = test_support::ScratchFolder();
    // The stream is a temporary that closes at the end of this statement, so the text is on disk
    // before Load reads it.
    std::ofstream(folder / "phone.json") << R"({"platform": "IPhone", "screenWidth": 1170})";
    const DeviceProfile profile = DeviceProfile::Load(folder / "phone.json");
    EXPECT_EQ(profile.platform, PlatformKind::IPhone);
    EXPECT_EQ(profile.screenWidth, 1170);

    std::ofstream(folder / "bad.json") << R"({"processorCount": "eight"})";
    // Load has to add the file's name and still keep the key that Parse names.
    EXPECT_THAT([&] { DeviceProfile::Load(folder / "bad.json"); },
                ::testing::ThrowsMessage<DeviceProfileError>(
                    testing::AllOf(HasSubstr("bad.json"), HasSubstr("\"processorCount\""))));
    // A file that cannot be read gives the same error type as bad content, so a caller has one
    // type to catch.
    EXPECT_THAT([&] { DeviceProfile::Load(folder / "missing.json"); },
                ::testing::ThrowsMessage<DeviceProfileError>(HasSubstr("missing.json")));
}

TEST(DeviceTest, TheCurrentDeviceChangesAtRunTime) {
    DeviceProfile profile;
    profile.platform = PlatformKind::Linux;
    engine::ScopedDevice device(profile);
    EXPECT_EQ(Device::platform(), PlatformKind::Linux);

    Device::SetScreenSize(1600, 720);
    Device::SetInternetReachability(NetworkReachability::NotReachable);
    Device::SetSleepTimeout(engine::kSleepNever);
    EXPECT_EQ(Device::screenWidth(), 1600);
    EXPECT_EQ(Device::screenHeight(), 720);
    EXPECT_EQ(Device::internetReachability(), NetworkReachability::NotReachable);
    EXPECT_EQ(Device::sleepTimeout(), engine::kSleepNever);
    // profile() reports the new width too: the setters change the same state that it returns.
    EXPECT_EQ(Device::profile().screenWidth, 1600);

    EXPECT_THROW(Device::SetScreenSize(0, 720), std::invalid_argument);
    EXPECT_THROW(Device::SetSleepTimeout(-5), std::invalid_argument);
    // A refused call changes nothing, so the values set before are still there.
    EXPECT_EQ(Device::screenWidth(), 1600);
    EXPECT_EQ(Device::sleepTimeout(), engine::kSleepNever);
}

TEST(DeviceTest, OpeningAddressesAndQuittingAreRecorded) {
    // Covered by the inner device and current again once that one goes out of scope, which lets
    // the end of the test see that the inner records went with it.
    engine::ScopedDevice outer{DeviceProfile{}};
    {
        engine::ScopedDevice device{DeviceProfile{}};
        EXPECT_FALSE(Device::quitRequested());
        Device::OpenURL("https://example.com/legal#privacy");
        Device::OpenURL("market://details?id=com.example.game");
        EXPECT_THAT(Device::openedURLs(), ElementsAre("https://example.com/legal#privacy",
                                                      "market://details?id=com.example.game"));
        // Quit only records the request, so the test goes on running. The first code stands: 3 is
        // kept although 0 follows.
        Device::Quit(3);
        Device::Quit(0);  // the app is already on its way out
        EXPECT_TRUE(Device::quitRequested());
        EXPECT_EQ(Device::exitCode(), 3);
    }
    // A new device starts with empty records.
    EXPECT_TRUE(Device::openedURLs().empty());
    // The code is an optional, so quitting with 0 can be told from never having been asked to
    // quit.
    EXPECT_FALSE(Device::exitCode().has_value());
}

}  // namespace
