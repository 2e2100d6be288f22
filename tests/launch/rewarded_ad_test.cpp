// The sample game's rewarded ad: the loading indicator every app package carries for the reward
// wait, and the ad shown from the home panel's button in the player.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include <nlohmann/json.hpp>

#include "launch_fixture.h"
#include "platform/device.h"
#include "platform/engine.h"
#include "platform/render.h"
#include "platform/render/draw_record.h"
#include "platform/resources.h"
#include "platform/template.h"
#include "support/test_paths.h"

namespace {

using engine::DrawnElement;
using engine::DrawRecord;

const DrawnElement* Drawn(const DrawRecord& record, const std::string& path) {
    for (const DrawnElement& element : record.elements) {
        if (element.path == path) {
            return &element;
        }
    }
    return nullptr;
}

// "SdkLoading" is a canvas of its own: instantiated anywhere, it covers the screen and says so.
TEST(SdkLoadingTemplateTest, EveryAppPackageCarriesAnIndicatorThatDrawsItselfOverTheScreen) {
    for (const char* app : {"1.0.0", "1.1.0"}) {
        SCOPED_TRACE(app);
        engine::DeviceProfile profile;
        profile.appPackagePath =
            (test_paths::BinaryDir().parent_path() / "sample" / app / "app.apk").string();
        const engine::ScopedDevice device(profile);
        engine::Engine engine;
        engine::RegisterEngineTypes();
        ASSERT_TRUE(engine::Resources::Instantiate("SdkLoading"));
        engine.Step(0.02);

        DrawRecord record;
        engine::UiRenderer(engine).Render(record);
        const DrawnElement* shade = Drawn(record, "SdkLoading/Shade");
        ASSERT_NE(shade, nullptr);
        EXPECT_EQ(shade->rect, (engine::Rect{0, 0, 1080, 1920}));
        EXPECT_GT(shade->alpha, 0);
        const DrawnElement* text = Drawn(record, "SdkLoading/txtLoading");
        ASSERT_NE(text, nullptr);
        EXPECT_FALSE(text->text.empty());
        ASSERT_TRUE(text->glyphBounds);
    }
}

// Where the element at path is drawn in record's order, back to front; none when it is not drawn.
std::ptrdiff_t DrawnAt(const DrawRecord& record, const std::string& path) {
    const DrawnElement* element = Drawn(record, path);
    return element == nullptr ? -1 : element - record.elements.data();
}

class RewardedAdLaunchTest : public launch_test::LaunchTest {
  protected:
    DrawRecord Record(const std::string& shot) const {
        return DrawRecord::FromJson(
            nlohmann::json::parse(test_support::ReadFile(temp / "ad" / (shot + ".json"))));
    }
};

// The home panel's button asks for a rewarded ad: the indicator covers the panel while the ad
// loads, the ad picture follows, its close button ends it and the reward reaches the panel.
// Frames are paced at 60 a second here, as the ad network counts real time: its start and each
// fill take 0.5 to 2 s, and the reward is earned after 2 s on screen. The button is tapped as
// the ad manager's start completes ("AdMgrInited"), when the first rewarded ad is still loading.
TEST_F(RewardedAdLaunchTest, TheHomePanelsButtonShowsAnAdWhoseRewardReachesTheGame) {
    const std::string panel = "UIRoot/UI1/HomePanel/Card";
    const launch_test::Launch launch =
        Play("1.0.0", "ad", {"--server-folder", launch_test::SampleServer("1.0.1").string(),
                             "--fps",           "60",
                             "--tap",           "btnPrivacyYes@frame:4",
                             "--screenshot",    "home.png@event:AdMgrInited",
                             "--tap",           "btnWatchAd@event:AdMgrInited+2",
                             "--screenshot",    "loading.png@event:AdMgrInited+4",
                             "--screenshot",    "ad.png@event:AdShow+30",
                             "--tap",           "btnAdClose@event:AdShow+240",
                             "--screenshot",    "reward.png@event:ClosedRewardAd+10",
                             "--until",         "event:ClosedRewardAd+12"});
    ASSERT_EQ(launch.exitCode, 0) << launch.Text();

    const DrawRecord home = Record("home");
    ASSERT_NE(Drawn(home, panel + "/txtCoins"), nullptr);
    EXPECT_EQ(Drawn(home, panel + "/txtCoins")->text, "Coins: 0");
    EXPECT_EQ(DrawnAt(home, "SdkLoading/Shade"), -1);

    // Over the panel, which is still drawn beneath it.
    const DrawRecord loading = Record("loading");
    ASSERT_NE(Drawn(loading, panel + "/btnWatchAd"), nullptr);
    for (const char* part : {"SdkLoading/Shade", "SdkLoading/txtLoading"}) {
        EXPECT_GT(DrawnAt(loading, part), DrawnAt(loading, panel + "/btnWatchAd")) << part;
    }
    EXPECT_EQ(DrawnAt(loading, "AdScreen"), -1);

    const DrawRecord ad = Record("ad");
    ASSERT_NE(Drawn(ad, "AdScreen"), nullptr);
    EXPECT_EQ(Drawn(ad, "AdScreen")->rect, (engine::Rect{0, 0, 1080, 1920}));
    ASSERT_NE(Drawn(ad, panel + "/txtCoins"), nullptr);
    EXPECT_GT(DrawnAt(ad, "AdScreen/btnAdClose"), DrawnAt(ad, panel + "/txtCoins"));
    EXPECT_EQ(DrawnAt(ad, "SdkLoading/Shade"), -1);
    // Beneath it, nothing granted before the close.
    EXPECT_EQ(Drawn(ad, panel + "/txtCoins")->text, "Coins: 0");

    const DrawRecord reward = Record("reward");
    EXPECT_EQ(DrawnAt(reward, "AdScreen"), -1);
    ASSERT_NE(Drawn(reward, panel + "/txtCoins"), nullptr);
    EXPECT_EQ(Drawn(reward, panel + "/txtCoins")->text, "Coins: 50");
    EXPECT_EQ(launch.Count("[game] reward granted: 50 coins, 50 in all"), 1u) << launch.Text();
}

}  // namespace
