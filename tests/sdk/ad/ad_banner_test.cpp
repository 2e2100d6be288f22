// The banner: its size and position arguments, showing and hiding, and remove-ads.
#include <gmock/gmock.h>

#include "ad_fixture.h"

namespace ad_test {
namespace {

// One argument list with the banner it should lead to; a custom value of nullopt stands for the
// standard banner.
struct BannerArgsCase {
    const char* name;
    std::vector<std::string> args;
    std::optional<std::vector<int>> custom;
    const char* logged;  // the "BannerArgs: " line, or nullptr for none
};

// AdFixture is already a gtest Test, so only the parameter interface is added here; TestWithParam
// would bring in a second Test base.
class AdBannerArgsTest : public AdFixture, public ::testing::WithParamInterface<BannerArgsCase> {};

TEST_P(AdBannerArgsTest, FourEntriesGiveACustomBannerAnyOtherCountTheStandardOneAtTheBottom) {
    Started({.showBanner = true, .bannerArgs = GetParam().args});
    const engine::AdRecord banner = Record(Last(AdKind::Banner));
    EXPECT_EQ(banner.customSizeAndPosition, GetParam().custom);
    EXPECT_EQ(banner.unit, SDK::Config::SDKConfig::BannerID());
    // The one hide belongs to the load itself, since a banner is loaded hidden and nothing here
    // has shown it.
    EXPECT_EQ(banner.hides, 1);
    // The arguments are logged only when they are used, so a list of three or five entries leaves
    // no line.
    EXPECT_EQ(log_.Count("BannerArgs: "), GetParam().logged ? 1u : 0u);
    if (GetParam().logged) {
        EXPECT_TRUE(log_.Contains(GetParam().logged));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Args, AdBannerArgsTest,
    ::testing::Values(BannerArgsCase{"Four",
                                     {"320", "50", "0", "-10"},
                                     std::vector<int>{320, 50, 0, -10},
                                     "tzGameSdk__BannerArgs: 320,50,0,-10</color>"},
                      BannerArgsCase{"Three", {"320", "50", "0"}, std::nullopt, nullptr},
                      BannerArgsCase{"None", {}, std::nullopt, nullptr},
                      BannerArgsCase{"Five", {"1", "2", "3", "4", "5"}, std::nullopt, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

using AdBannerTest = AdFixture;

TEST_F(AdBannerTest, AnArgumentThatIsNotADecimalIntegerStopsTheLoadAfterTheOldBannerWent) {
    Started();
    // In turn: trailing text, nothing at all, a leading blank, hexadecimal, a fraction, and a
    // number too large for an int. The last one has to raise invalid_argument too, not
    // out_of_range.
    for (const char* bad : {"12a", "", " 5", "0x10", "1.5", "99999999999"}) {
        // Each round first loads a good banner, so that there is an old one whose destruction can
        // be seen. A bad argument is found only after that banner has gone, which leaves the
        // manager without one.
        ads_->m_BannerArgs = {"320", "50", "0", "0"};
        ads_->LoadBannerAd();
        const int previous = Last(AdKind::Banner);
        ads_->m_BannerArgs = {"320", bad, "0", "0"};
        EXPECT_THROW(ads_->LoadBannerAd(), std::invalid_argument) << bad;
        EXPECT_EQ(Last(AdKind::Banner), previous) << "no new banner for " << bad;
        EXPECT_TRUE(Record(previous).destroyed) << bad;
    }
    EXPECT_EQ(log_.Count("BannerArgs: "), 6u) << "only the good arguments are logged";
}

TEST_F(AdBannerTest, ALoadedBannerIsAnnouncedShownAndHiddenOnRequest) {
    Started({.showBanner = true});
    const int banner = Last(AdKind::Banner);
    EXPECT_FALSE(ads_->BannerLoaded());
    AdSimulator::FinishLoad(banner);
    Settle();
    EXPECT_TRUE(ads_->BannerLoaded());
    EXPECT_THAT(journal_.Take(), ElementsAre("BannerLoaded"));
    EXPECT_TRUE(log_.Contains("tzGameSdk__BannerOnAdLoaded"));
    ads_->ShowBannerAd();
    ads_->CloseBannerAd();
    EXPECT_EQ(Record(banner).shows, 1);
    // One hide from the load and one from CloseBannerAd, which hides the banner and does not
    // destroy it.
    EXPECT_EQ(Record(banner).hides, 2);
    AdSimulator::Close(banner);
    // No frame is stepped here: the loaded state already falls when the network reports the close.
    AdSimulator::WaitIdle();
    EXPECT_FALSE(ads_->BannerLoaded());
}

TEST_F(AdBannerTest, ShowingABannerNotInUseDoesNothingNotEvenTheLogLine) {
    Started();
    ads_->ShowBannerAd();
    ads_->CloseBannerAd();
    EXPECT_FALSE(log_.Contains("ShowBannerAd"));
    EXPECT_THAT(AdSimulator::objects(AdKind::Banner), IsEmpty());
}

TEST_F(AdBannerTest, UnderRemoveAdsShowAndCloseDestroyTheBanner) {
    for (const bool show : {true, false}) {
        Started({.showBanner = true});
        const int banner = Last(AdKind::Banner);
        ads_->RmoveAds();
        EXPECT_TRUE(Record(banner).destroyed);
        // The conditional is used only to choose which call is made.
        show ? ads_->ShowBannerAd() : ads_->CloseBannerAd();
        EXPECT_EQ(Record(banner).shows, 0);
        EXPECT_EQ(Record(banner).hides, 1) << "only the hide of its load";
        ads_->LoadBannerAd();
        // The newest banner still has the old id, so no new object was made.
        EXPECT_EQ(Last(AdKind::Banner), banner) << "no load starts";
    }
}

}  // namespace
}  // namespace ad_test
