/*
 * Checks which value each SDKConfig getter returns as the static flag IsTest switches between the
 * t_ and r_ constants, and how some of those constants relate. The flag is process-wide, so the
 * tests that read through it hold an SdkSwitchesGuard. The last two tests compare constants alone
 * and depend on no shared state.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "sdk/config/SDKConfig.h"
#include "sdk_config_fixture.h"

namespace {

using SDK::Config::SDKConfig;

// Expected at all five interstitial positions of the test set, as kSampleRewarded is at the five
// rewarded ones.
constexpr std::string_view kSampleInterstitial = "ca-app-pub-3940256099942544/1033173712";
constexpr std::string_view kSampleRewarded = "ca-app-pub-3940256099942544/5224354917";

TEST(SDKConfigTest, TheTestSetAnswersBeforeAnySettingsAreLoaded) {
    const sdk_test::SdkSwitchesGuard guard;
    // The expected ids below belong to the test set. With the flag false the getters would answer
    // from the r_ constants, so the test stops here instead of reporting three misleading
    // differences.
    ASSERT_TRUE(SDKConfig::IsTest);
    EXPECT_EQ(SDKConfig::InterstitialAdID4(), kSampleInterstitial);
    EXPECT_EQ(SDKConfig::RewardedAdID2(), kSampleRewarded);
    EXPECT_EQ(SDKConfig::BannerID(), "ca-app-pub-3940256099942544/6300978111");
}

// Every getter chooses when it is read, position by position, from the set IsTest selects.
TEST(SDKConfigTest, EachGetterFollowsTheFlagAtTheMomentItIsRead) {
    const sdk_test::SdkSwitchesGuard guard;
    struct Case {
        const char* getter;
        // A plain function pointer is enough because the getters can be called without an object.
        // It also delays the read until the loop has set the flag.
        std::string (*read)();
        std::string_view test;
        std::string_view release;
    };
    // Each row pairs a getter with the two constants of its own position. The test ids repeat
    // within a kind, so a getter that answers for its neighbour can show up only in the release
    // column, and only where the release values differ.
    const Case cases[] = {
        {"PackageName", SDKConfig::PackageName, SDKConfig::t_PackageName, SDKConfig::r_PackageName},
        {"AppID", SDKConfig::AppID, SDKConfig::t_Appid, SDKConfig::r_Appid},
        {"BannerID", SDKConfig::BannerID, SDKConfig::t_BannerID, SDKConfig::r_BannerID},
        {"InterstitialAdID1", SDKConfig::InterstitialAdID1, SDKConfig::t_InterstitialAdID1,
         SDKConfig::r_InterstitialAdID1},
        {"InterstitialAdID2", SDKConfig::InterstitialAdID2, SDKConfig::t_InterstitialAdID2,
         SDKConfig::r_InterstitialAdID2},
        {"InterstitialAdID3", SDKConfig::InterstitialAdID3, SDKConfig::t_InterstitialAdID3,
         SDKConfig::r_InterstitialAdID3},
        {"InterstitialAdID4", SDKConfig::InterstitialAdID4, SDKConfig::t_InterstitialAdID4,
         SDKConfig::r_InterstitialAdID4},
        {"InterstitialAdID5", SDKConfig::InterstitialAdID5, SDKConfig::t_InterstitialAdID5,
         SDKConfig::r_InterstitialAdID5},
        {"RewardedAdID1", SDKConfig::RewardedAdID1, SDKConfig::t_RewardedAdID1,
         SDKConfig::r_RewardedAdID1},
        {"RewardedAdID2", SDKConfig::RewardedAdID2, SDKConfig::t_RewardedAdID2,
         SDKConfig::r_RewardedAdID2},
        {"RewardedAdID3", SDKConfig::RewardedAdID3, SDKConfig::t_RewardedAdID3,
         SDKConfig::r_RewardedAdID3},
        {"RewardedAdID4", SDKConfig::RewardedAdID4, SDKConfig::t_RewardedAdID4,
         SDKConfig::r_RewardedAdID4},
        {"RewardedAdID5", SDKConfig::RewardedAdID5, SDKConfig::t_RewardedAdID5,
         SDKConfig::r_RewardedAdID5},
    };
    for (const Case& c : cases) {
        // Both values are read in turn through the same getter, so one that kept its first answer
        // would fail the second check wherever the two constants differ.
        SDKConfig::IsTest = false;
        EXPECT_EQ(c.read(), c.release) << c.getter;
        SDKConfig::IsTest = true;
        EXPECT_EQ(c.read(), c.test) << c.getter;
    }
    // The rows are picked by the start of the getter's name: five interstitial and five rewarded
    // ones are compared, while PackageName, AppID and BannerID match neither prefix.
    for (const Case& c : cases) {
        if (std::string_view(c.getter).starts_with("Interstitial")) {
            EXPECT_EQ(c.test, kSampleInterstitial) << c.getter;
        }
        if (std::string_view(c.getter).starts_with("Rewarded")) {
            EXPECT_EQ(c.test, kSampleRewarded) << c.getter;
        }
    }
}

TEST(SDKConfigTest, BothSetsNameTheSamePackage) {
    EXPECT_EQ(SDKConfig::t_PackageName, "com.velkro.lostmere");
    EXPECT_EQ(SDKConfig::r_PackageName, "com.velkro.lostmere");
}

TEST(SDKConfigTest, TheLegalPagesAreOneDocumentWithTwoFragments) {
    const std::string_view privacy = SDKConfig::Url_Privacy;
    const std::string_view terms = SDKConfig::Url_TermsOfService;
    // Asserted before the cut below: without a '#', find gives npos and substr would return the
    // whole address.
    ASSERT_TRUE(privacy.ends_with("#privacy"));
    ASSERT_TRUE(terms.ends_with("#terms"));
    // Compares what stands before the first '#', so "page#privacy" and "page#terms" would both be
    // reduced to "page".
    EXPECT_EQ(privacy.substr(0, privacy.find('#')), terms.substr(0, terms.find('#')));
}

}  // namespace
