// The rewarded slots: the request and the reward wait, alternation, expiry, availability and the
// rotation of ad units.
#include <gmock/gmock.h>

#include <algorithm>

#include "ad_fixture.h"
#include "platform/random.h"
#include "sdk/config/SDKConfig.h"

namespace ad_test {
namespace {

class AdRewardedTest : public AdFixture {
  protected:
    // The loading screen is looked up by its object name, so this turns false once no object of
    // that name is left in the scene.
    static bool Loading() { return static_cast<bool>(engine::GameObject::Find("SdkLoading")); }
    std::vector<std::string> Shows() const {
        std::vector<std::string> shows;
        for (const auto& line : log_.lines()) {
            // The slot's name is part of the logged line, so the lines that match give the order
            // in which the slots were shown.
            if (line.find("m_RewardedAd") != std::string::npos) {
                shows.push_back(line);
            }
        }
        return shows;
    }
    // The entries of the journal without the availability events.
    std::vector<std::string> Take() {
        // This empties the journal, so each check sees what happened since the last one. The
        // dropped RewardLoaded events are consumed too: they follow a timer of their own and would
        // break the exact lists. Tests about availability call journal_.Take() directly.
        auto entries = journal_.Take();
        std::erase_if(entries, [](const std::string& e) { return e.starts_with("RewardLoaded"); });
        return entries;
    }
};

TEST_F(AdRewardedTest, OneSlotReadyIsShownOnTheNextFrameAndItsCloseDeliveredTheFrameAfter) {
    Started();
    const int slot1 = Last(AdKind::Rewarded);
    AdSimulator::FinishLoad(slot1);
    Settle();
    // A scale other than 1 shows that the old value is put back after the wait, not simply reset
    // to 1.
    engine_.SetTimeScale(0.5);

    ads_->ShowRewardedAd(journal_.Rewarded());
    // The pause and the loading screen come within the call itself, before any frame has run; the
    // show waits for the next frame.
    EXPECT_EQ(engine::Time::timeScale(), 0);
    EXPECT_TRUE(Loading());
    EXPECT_TRUE(log_.Contains("Time.timeScale: 0.5"));
    EXPECT_TRUE(log_.Contains("CanCallPhoneBack false"));
    Frame();
    EXPECT_EQ(engine::Time::timeScale(), 0.5);
    EXPECT_FALSE(Loading());
    EXPECT_THAT(Take(), ElementsAre("AdShow true"));
    EXPECT_EQ(Record(slot1).shows, 1);
    EXPECT_TRUE(log_.Contains("tzGameSdk__m_RewardedAd1 Show"));

    // The reward has to be earned before the close, because the close decides the true or false
    // that the callback receives.
    AdSimulator::EarnReward(slot1);
    AdSimulator::Close(slot1);
    Settle();
    // The close event is out already, but the caller's callback is held back until the next frame.
    EXPECT_THAT(Take(), ElementsAre("ClosedRewardAd"));
    EXPECT_TRUE(Record(slot1).destroyed);
    Frame();
    EXPECT_THAT(Take(), ElementsAre("cb OnAdClosed true", "AdShow false", "LoadRewardAd"));
    EXPECT_TRUE(log_.Contains("tzGameSdk__SDK.Ad.RewardArg"));
    Frame();
    EXPECT_EQ(Count(AdKind::Rewarded), 2) << "the next idle frame loads a new object";
}

TEST_F(AdRewardedTest, ARewardReachesOnlyTheCloseItCameBefore) {
    Started({.multipleRewardAd = true});
    // Slot 1 is made just before slot 2 and ids run in sequence, so the last id minus one is slot
    // 1.
    const int slot1 = Last(AdKind::Rewarded) - 1;
    const int slot2 = Last(AdKind::Rewarded);
    AdSimulator::FinishLoad(slot1);
    AdSimulator::FinishLoad(slot2);
    Settle();
    ads_->ShowRewardedAd(journal_.Rewarded());
    Frame();
    AdSimulator::EarnReward(slot1);
    AdSimulator::Close(slot1);
    // Slot 2 earns its reward after slot 1's close and before its own show. The first callback is
    // true through slot 1's reward, and slot 2's is kept for slot 2's close.
    AdSimulator::EarnReward(slot2);
    Settle();
    Frame();
    EXPECT_THAT(Take(), ElementsAre("AdShow true", "ClosedRewardAd", "cb OnAdClosed true",
                                    "AdShow false", "LoadRewardAd"));
    ads_->ShowRewardedAd(journal_.Rewarded());
    Frame();
    AdSimulator::Close(slot2);
    // Two closes with no new reward raise ClosedRewardAd twice but run the callback once. It gets
    // true from the reward kept since the first round.
    AdSimulator::Close(slot2);
    Settle();
    Frames(3);
    EXPECT_THAT(Take(), ElementsAre("AdShow true", "ClosedRewardAd", "ClosedRewardAd",
                                    "cb OnAdClosed true", "AdShow false", "LoadRewardAd"))
        << "the earned reward goes with the first close; the second is emptied with it";
}

TEST_F(AdRewardedTest, TheWaitTimesOutAfterFiveSecondsOfRealTimeWithTheGamePaused) {
    Started();
    const int slot1 = Last(AdKind::Rewarded);
    ads_->ShowRewardedAd(journal_.Rewarded());
    // No ad is loaded, so the wait runs on. Game time stands still at scale 0, so the limit has to
    // be counted in real time. Five frames of 1 s make exactly 5 s, which is not yet over the
    // limit; the sixth makes 6 s and ends the wait.
    for (int second = 1; second <= 5; ++second) {
        Frame(1.0);
        EXPECT_THAT(Take(), IsEmpty()) << second;
        EXPECT_EQ(engine::Time::timeScale(), 0);
    }
    Frame(1.0);
    EXPECT_THAT(Take(), ElementsAre("cb OnNoLoadedTimeOut false"));
    EXPECT_EQ(engine::Time::timeScale(), 1);
    EXPECT_TRUE(log_.Contains("tzGameSdk__RewardedAd_OutTime"));
    Frame();
    EXPECT_FALSE(Loading());

    // A failure that arrives after the time-out must not call the same callback a second time.
    AdSimulator::FailLoad(slot1, "late");
    Settle();
    Frames(2);
    EXPECT_THAT(Take(), IsEmpty()) << "the callback went with the time-out";
}

TEST_F(AdRewardedTest, TwoSlotsAFailureIsNotFinalAndTheClockStandsStillWhileOneSlotFailed) {
    Started({.multipleRewardAd = true});
    const int slot1 = Last(AdKind::Rewarded) - 1;
    const int slot2 = Last(AdKind::Rewarded);
    ads_->ShowRewardedAd(journal_.Rewarded());
    AdSimulator::FailLoad(slot1, "No fill");
    Settle();
    Frame();
    EXPECT_THAT(Take(), ElementsAre("cb OnAdFailToLoad false"));
    // Twenty seconds is four times the usual limit, so a running clock would have reported a
    // time-out in these frames.
    Frames(20, 1.0);
    EXPECT_THAT(Take(), IsEmpty()) << "slot 1 failed, so the wait has no time-out running";
    EXPECT_TRUE(Loading());

    AdSimulator::FinishLoad(slot2);
    Frame();
    // The failure reported earlier did not use up the request: slot 2 is shown for it, and the
    // same callback later gets the close. That close carries false because no reward was earned.
    EXPECT_THAT(Take(), ElementsAre("AdShow true"));
    EXPECT_EQ(Record(slot2).shows, 1);
    AdSimulator::Close(slot2);
    Settle();
    Frame();
    EXPECT_THAT(Take(), ElementsAre("ClosedRewardAd", "cb OnAdClosed false", "AdShow false",
                                    "LoadRewardAd"));
}

TEST_F(AdRewardedTest, EverySlotFailingEndsTheWaitQuietlyAndKeepsTheCallback) {
    Started({.multipleRewardAd = true});
    ads_->ShowRewardedAd(journal_.Rewarded());
    AdSimulator::FailLoad(Last(AdKind::Rewarded) - 1, "a");
    AdSimulator::FailLoad(Last(AdKind::Rewarded), "b");
    Settle();
    Frame();
    EXPECT_EQ(engine::Time::timeScale(), 1);
    Frame();
    EXPECT_FALSE(Loading());
    // Each slot reports its own failure, and no time-out entry follows. The scale is back one
    // frame before the loading screen is checked, as in the time-out test.
    EXPECT_THAT(Take(), ElementsAre("cb OnAdFailToLoad false", "cb OnAdFailToLoad false"));
    EXPECT_TRUE(log_.Contains("CanCallPhoneBack true"));
}

TEST_F(AdRewardedTest, BothSlotsLoadedThreeRequestsShowSlotOneTwoThenOne) {
    Started({.multipleRewardAd = true});
    for (int request = 0; request < 3; ++request) {
        for (const auto& record : AdSimulator::objects(AdKind::Rewarded)) {
            // Each live object is loaded before the request, so both slots are ready and the
            // choice between them comes from the alternation alone.
            if (!record.destroyed && !record.loaded) {
                AdSimulator::FinishLoad(record.id);
            }
        }
        Settle();
        ads_->ShowRewardedAd(journal_.Rewarded());
        Frame();
        for (const auto& record : AdSimulator::objects(AdKind::Rewarded)) {
            // A closed object is destroyed, so a live one that has been shown once is the ad open
            // now.
            if (record.shows == 1 && !record.destroyed) {
                AdSimulator::Close(record.id);
            }
        }
        Settle();
        // The first frame delivers the close and the second makes the replacement object, which
        // the next round then loads.
        Frames(2);
    }
    EXPECT_THAT(Shows(), ElementsAre("<color=green>tzGameSdk__m_RewardedAd1 Show</color>",
                                     "<color=green>tzGameSdk__m_RewardedAd2 Show</color>",
                                     "<color=green>tzGameSdk__m_RewardedAd1 Show</color>"));
}

TEST_F(AdRewardedTest, RemoveAdsGrantsTheRewardAtOnceWithoutAnAd) {
    Started();
    ads_->RmoveAds();
    // With ads removed the request must not pause the game at all, so a scale of 0.75 has to stay
    // as it is.
    engine_.SetTimeScale(0.75);
    ads_->ShowRewardedAd(journal_.Rewarded());
    EXPECT_THAT(Take(), ElementsAre("cb OnAdClosed true"));
    EXPECT_EQ(engine::Time::timeScale(), 0.75);
    EXPECT_FALSE(Loading());
    Frames(15);
    // The unfiltered journal is read here, because Take() would hide a change of availability.
    EXPECT_THAT(journal_.Take(), IsEmpty())
        << "no AdShow, and availability stays the true it starts at";
}

TEST_F(AdRewardedTest, BeforeTheStartNotInitComesAtOnceAndLaterFailuresStillReachTheCallback) {
    // The manager exists but its start has not completed, so the request is answered inside the
    // call, with no pause and no loading screen.
    Make();
    ads_->ShowRewardedAd(journal_.Rewarded());
    EXPECT_THAT(Take(), ElementsAre("cb NotInit false"));
    EXPECT_EQ(engine::Time::timeScale(), 1);
    EXPECT_FALSE(Loading());
    AdSimulator::CompleteStart();
    Frame();
    // The NotInit answer left the callback in place, so a failure of the first load made after the
    // start still reaches it.
    AdSimulator::FailLoad(Last(AdKind::Rewarded), "No fill");
    Settle();
    Frame();
    EXPECT_THAT(Take(), ElementsAre("AdMgrInited object", "cb OnAdFailToLoad false"));
}

TEST_F(AdRewardedTest, ASlotLoadedAtOneHundredIsReplacedAtTheFirstCheckAfterNineteenHundred) {
    Started({.multipleRewardAd = true});
    const int slot1 = Last(AdKind::Rewarded) - 1;
    const int slot2 = Last(AdKind::Rewarded);
    // The length of this frame is whatever is missing to 100, so the expiry sums below start from
    // a known game time.
    Frame(100 - engine::Time::time());
    ASSERT_EQ(static_cast<int>(engine::Time::time()), 100);
    AdSimulator::FinishLoad(slot1);
    Settle();
    Frame(900);
    AdSimulator::FinishLoad(slot2);
    Settle();
    Frame(900);  // game time 1900: not more than 1800 s after 100
    EXPECT_FALSE(Record(slot1).destroyed);
    for (int second = 1; second <= 5; ++second) {
        Frame(1.0);
        EXPECT_FALSE(Record(slot1).destroyed) << "no check until more than 5 s have passed";
    }
    // This sixth second brings the check. At 1906 slot 1 is 1806 s old, over the limit of 1800,
    // while slot 2 is 906 s old and stays.
    Frame(1.0);
    EXPECT_TRUE(Record(slot1).destroyed);
    EXPECT_FALSE(Record(slot2).destroyed) << "loaded at 1000, not expired";
    // Two objects from the start plus one replacement for slot 1; the replacement has been asked
    // to load once.
    EXPECT_EQ(Count(AdKind::Rewarded), 3);
    EXPECT_EQ(Record(Last(AdKind::Rewarded)).loads, 1);
}

TEST_F(AdRewardedTest, AvailabilityIsReportedWhenItChangesAndOnlyThen) {
    Started();
    Frame(0.5);
    Frame(0.5);
    EXPECT_THAT(journal_.Take(), IsEmpty()) << "checked only after more than 1 s";
    // Two frames make exactly 1 s, which is not enough; the third makes 1.5 s and runs the check.
    // Availability starts as true, so finding nothing loaded counts as a change and is reported.
    Frame(0.5);
    EXPECT_THAT(journal_.Take(), ElementsAre("RewardLoaded false"));
    Frames(5, 1.0);
    EXPECT_THAT(journal_.Take(), IsEmpty());
    AdSimulator::FinishLoad(Last(AdKind::Rewarded));
    Frames(2, 1.0);
    EXPECT_THAT(journal_.Take(), ElementsAre("RewardLoaded true"));
    EXPECT_TRUE(ads_->RewardedAdLoaded());
}

TEST_F(AdRewardedTest, NewObjectsWalkTheUnitsRoundRobinFromARandomStart) {
    SDK::Config::SDKConfig::IsTest = false;  // the release units differ from each other
    const std::vector<std::string> units = {
        SDK::Config::SDKConfig::RewardedAdID1(), SDK::Config::SDKConfig::RewardedAdID2(),
        SDK::Config::SDKConfig::RewardedAdID3(), SDK::Config::SDKConfig::RewardedAdID4(),
        SDK::Config::SDKConfig::RewardedAdID5()};
    constexpr std::uint32_t kSeed = 20261224;
    engine::Random::InitState(kSeed);
    engine::Random::Range(0, 5);  // the interstitial's pick comes first
    // The test draws the same two numbers that the start will draw, then seeds again so that the
    // start repeats them. Another random draw added before the rewarded pick would shift this
    // value.
    const int start = engine::Random::Range(0, 5);
    engine::Random::InitState(kSeed);

    Started();
    // The start makes one object and each of the six failures leads to one more, seven in all.
    // That is more than the five units, so the walk has to wrap: from start 3 the indexes are 3,
    // 4, 0, 1, 2, 3, 4.
    for (int i = 0; i < 6; ++i) {
        AdSimulator::FailLoad(Last(AdKind::Rewarded), "No fill");
        Settle();
        ads_->LoadRewardedAd();
    }
    const auto made = AdSimulator::objects(AdKind::Rewarded);
    ASSERT_EQ(made.size(), 7u);
    for (std::size_t i = 0; i < made.size(); ++i) {
        EXPECT_EQ(made[i].unit, units[(start + i) % units.size()]) << i;
    }
    EXPECT_TRUE(log_.Contains("使用广告ID: " + units[start]));
}

}  // namespace
}  // namespace ad_test
