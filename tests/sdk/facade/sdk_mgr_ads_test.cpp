// The facade's ad forwards, before and after InitSDK.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

#include "platform/ads.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "sdk/SDKMgr.h"
#include "sdk/ad/AdMgr.h"
#include "sdk/config/sdk_config_fixture.h"

namespace {

using SDK::SDKMgr;
using SDK::Ad::AdMgr;
using ::testing::HasSubstr;

// Runs the facade against scripted ads, where the test itself completes the start and the loads.
// The member order matters: the switches are saved first and restored last, and the device, the
// ads and the log capture exist before the engine and outlive it.
class SdkMgrAdsTest : public ::testing::Test {
  protected:
    // Written in the constructor because the facade reads its settings as it comes up, which the
    // first Instance() in a test body can bring about.
    SdkMgrAdsTest() { package_.Write("appconfig.json", R"({"AdLoadCD": 30, "LogEnable": true})"); }

    sdk_test::SdkSwitchesGuard switches_;
    sdk_test::PackageDevice package_;
    engine::ScopedScriptedAds scripted_;
    engine::ScopedLogCapture log_;
    engine::Engine engine_;
};

TEST_F(SdkMgrAdsTest, BeforeInitSDKShowsAndRemoveAdsDoNothingAndCallNoCallback) {
    int calls = 0;
    SDKMgr::ShowRewardedAd([&](SDK::Ad::RewardAdCallBack, bool) { ++calls; });
    SDKMgr::ShowInterstitialAd([&](SDK::Ad::InterstitialAdCallBack) { ++calls; });
    SDKMgr::ShowTestAdInspector();
    SDKMgr::RemoveAds();
    // Gives a callback that was merely queued the chance to run, so the zero below also rules out
    // late calls.
    engine_.Step(0.1);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(engine::AdSimulator::inspectorOpens(), 0);
    EXPECT_EQ(engine::AdSimulator::startRequests(), 0);
    // Instance() makes the facade if need be, but the ad manager must not come with it; that is
    // left to InitSDK.
    EXPECT_FALSE(SDKMgr::Instance()->gameObject().GetComponent<AdMgr>());
}

TEST_F(SdkMgrAdsTest, BeforeInitSDKCallsThatNeedTheManagerAreCallerErrorsNamingTheCall) {
    // Unlike the calls in the test before, which return quietly, these throw std::logic_error.
    // Each is wrapped in a lambda that drops the result, so that calls with different return types
    // fit one table.
    const std::pair<const char*, std::function<void()>> calls[] = {
        {"ShowBannerAd", [] { SDKMgr::ShowBannerAd(); }},
        {"CloseBannerAd", [] { SDKMgr::CloseBannerAd(); }},
        {"BannerAdLoaded", [] { SDKMgr::BannerAdLoaded(); }},
        {"InterstitialAdLoaded", [] { SDKMgr::InterstitialAdLoaded(); }},
        {"RewardAdLoaded", [] { SDKMgr::RewardAdLoaded(); }},
        {"LastCloseAdTime", [] { SDKMgr::LastCloseAdTime(); }},
        {"LastClosedInterstitialAdTime", [] { SDKMgr::LastClosedInterstitialAdTime(); }},
        {"LastClosedRewardedAdTime", [] { SDKMgr::LastClosedRewardedAdTime(); }},
    };
    for (const auto& [name, call] : calls) {
        // Caught by hand because the message is examined too. An exception of another type is not
        // caught here and fails the test.
        try {
            call();
            ADD_FAILURE() << name << " did not throw";
        } catch (const std::logic_error& error) {
            // The blank after the name marks its end, so a longer call name that begins with the
            // same letters would not match.
            EXPECT_THAT(error.what(), HasSubstr(std::string("SDKMgr.") + name + " ")) << name;
            EXPECT_THAT(error.what(), HasSubstr("InitSDK")) << name;
        }
    }
}

TEST_F(SdkMgrAdsTest, InitSDKStartsTheAdManagerOnTheFacadesObjectWithTheFacadesSettings) {
    SDKMgr::InitSDK(false, {"320", "50", "0", "0"});
    EXPECT_TRUE(log_.Contains("<color=green>tzGameSdk__InitSDK</color>"));
    const engine::Ref<SDKMgr> facade = SDKMgr::Instance();
    const engine::Ref<AdMgr> ads = facade->gameObject().GetComponent<AdMgr>();
    ASSERT_TRUE(ads);
    EXPECT_EQ(facade->m_AdMgr, ads);
    EXPECT_EQ(facade->gameObject().name(), "SDKMgr");
    EXPECT_EQ(engine::AdSimulator::startRequests(), 1);
    // All three times read -1000 as long as no ad has been closed.
    EXPECT_EQ(SDKMgr::LastCloseAdTime(), -1000);
    EXPECT_EQ(SDKMgr::LastClosedInterstitialAdTime(), -1000);
    EXPECT_EQ(SDKMgr::LastClosedRewardedAdTime(), -1000);
    EXPECT_EQ(ads->m_BannerArgs, (std::vector<std::string>{"320", "50", "0", "0"}));
    EXPECT_FALSE(SDKMgr::RewardAdLoaded());
    EXPECT_FALSE(SDKMgr::InterstitialAdLoaded());
    EXPECT_FALSE(SDKMgr::BannerAdLoaded());

    // The forwards reach the manager: a rewarded request before the start completes.
    std::vector<SDK::Ad::RewardAdCallBack> results;
    // The start has been requested but not completed, so the request is refused with NotInit. No
    // engine step lies between the call and the check, so the callback has to run inside the call.
    SDKMgr::ShowRewardedAd(
        [&](SDK::Ad::RewardAdCallBack result, bool) { results.push_back(result); });
    EXPECT_EQ(results, (std::vector{SDK::Ad::RewardAdCallBack::NotInit}));

    // Once the start is complete and the engine has stepped, an interstitial request is expected
    // although the test never asked for one: the manager begins loading by itself.
    engine::AdSimulator::CompleteStart();
    engine::AdSimulator::WaitIdle();
    engine_.Step(0.1);
    const auto interstitial = engine::AdSimulator::last(engine::AdKind::Interstitial);
    ASSERT_TRUE(interstitial);
    // The id selects the request to finish. No engine step follows, so the loaded state must be
    // visible as soon as the simulator is idle.
    engine::AdSimulator::FinishLoad(interstitial->id);
    engine::AdSimulator::WaitIdle();
    EXPECT_TRUE(SDKMgr::InterstitialAdLoaded());
    // The loaded interstitial was never shown, yet it must count as not loaded once ads are
    // removed.
    SDKMgr::RemoveAds();
    EXPECT_TRUE(ads->m_RemoveAds());
    EXPECT_FALSE(SDKMgr::InterstitialAdLoaded());

    // A repeated call has to find the manager it made before; adding another would bring the count
    // to 2.
    SDKMgr::InitSDK(false, {});
    EXPECT_EQ(facade->gameObject().GetComponents<AdMgr>().size(), 1u) << "the same manager";
}

}  // namespace
