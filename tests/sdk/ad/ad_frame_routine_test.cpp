// The ad manager's start, its frame routine's order of work, the cool-downs and remove-ads.
#include <gmock/gmock.h>

#include "ad_fixture.h"

namespace ad_test {
namespace {

using AdStartTest = AdFixture;

// Builds the component by hand because Make would call Init straight away. Closes are stamped with
// game time, so after Init a negative value stands for no close so far and cannot be taken for one
// at time 0.
TEST_F(AdStartTest, CloseTimesAreZeroBeforeInitAndMinusAThousandAfter) {
    ads_ = engine::GameObject::Create("SDKMgr")->AddComponent<AdMgr>();
    EXPECT_EQ(ads_->LastCloseAdTime(), 0);
    EXPECT_EQ(ads_->LastClosedInterstitialAdTime(), 0);
    EXPECT_EQ(ads_->LastClosedRewardedAdTime(), 0);
    ads_->Init(false, 5, 10, 60, false, false, false, {});
    EXPECT_EQ(ads_->LastCloseAdTime(), -1000);
    EXPECT_EQ(ads_->LastClosedInterstitialAdTime(), -1000);
    EXPECT_EQ(ads_->LastClosedRewardedAdTime(), -1000);
}

TEST_F(AdStartTest, TheStartCompletesOnTheMainThreadAndLoadsEveryFormatAtOnce) {
    Make({.showBanner = true});
    EXPECT_EQ(AdSimulator::startRequests(), 1);
    // Frames alone do not move the start along; it stays pending until the simulator completes it.
    Frames(3);
    EXPECT_THAT(AdSimulator::objects(), IsEmpty()) << "nothing loads before the start completes";

    AdSimulator::CompleteStart();
    // Waits for the network's thread without stepping the engine, so the completion has been
    // handed over but not yet run. The Frame below is what runs it.
    AdSimulator::WaitIdle();
    EXPECT_FALSE(log_.Contains("Ad Inited")) << "handed to the main thread first";
    Frame();
    EXPECT_THAT(journal_.Take(), ElementsAre("AdMgrInited object"));
    EXPECT_TRUE(log_.Contains("<color=green>tzGameSdk__Ad Inited</color>"));
    for (const AdKind kind : {AdKind::Interstitial, AdKind::Rewarded, AdKind::Banner}) {
        // One frame of 0.1 s is enough, so the first loads do not wait for the 10 s first-load
        // cool-down.
        EXPECT_EQ(Count(kind), 1);
        EXPECT_EQ(Record(Last(kind)).loads, 1);
    }
    EXPECT_EQ(Record(Last(AdKind::Banner)).hides, 1) << "the banner loads hidden";
}

TEST_F(AdStartTest, RemoveAdsAtInitStillStartsButNeverMakesAnAdObject) {
    Make({.removeAds = true, .showBanner = true});
    AdSimulator::CompleteStart();
    Frame();
    EXPECT_THAT(journal_.Take(), ElementsAre("AdMgrInited object"));
    ads_->LoadInterstitialAd();
    ads_->LoadRewardedAd();
    ads_->LoadBannerAd();
    // Thirty seconds of game time go well past the 10 s first-load cool-down, so the frame routine
    // is shown to start no load either.
    Frames(30, 1.0);
    EXPECT_THAT(AdSimulator::objects(), IsEmpty());
    EXPECT_THAT(journal_.Take(), IsEmpty()) << "availability is true from the start";
    EXPECT_TRUE(ads_->m_RemoveAds());
}

TEST_F(AdStartTest, TestDevicesFromThePackageFileAreAppliedAndLogged) {
    // Has to be written before Make, since Init is what reads it. The text is split at line ends
    // without their carriage returns, and the last line end leaves the empty third entry expected
    // below.
    WritePackageFile("Test_DeviceIds.txt", "dev-a\r\ndev-b\r\n");
    Make({.testDevice = true});
    EXPECT_THAT(AdSimulator::appliedTestDeviceIds(), ElementsAre("dev-a", "dev-b", ""));
    EXPECT_TRUE(log_.Contains("tzGameSdk__test device:  dev-b"));
}

// The same option as in the test above, but a missing file counts as no devices and is not an
// error.
TEST_F(AdStartTest, WithoutADeviceFileNothingIsApplied) {
    Make({.testDevice = true});
    EXPECT_THAT(AdSimulator::appliedTestDeviceIds(), IsEmpty());
}

TEST_F(AdStartTest, TheInspectorsErrorIsLoggedAndACleanCloseIsNot) {
    Started();
    ads_->ShowTestAdInspector();
    ads_->ShowTestAdInspector();
    EXPECT_EQ(AdSimulator::inspectorOpens(), 2);
    AdSimulator::CloseInspector(std::string("Inspector unavailable"));
    AdSimulator::WaitIdle();
    // Two requests were open, and one close answers both, so the error is logged twice. It needs
    // no frame, only the network's thread to be idle.
    EXPECT_EQ(log_.Count("tzGameSdk__Inspector unavailable"), 2u);
    ads_->ShowTestAdInspector();
    // Counted after the request, so that lines the request itself may log are not put down to the
    // close.
    const auto before = log_.lines().size();
    AdSimulator::CloseInspector(std::nullopt);
    AdSimulator::WaitIdle();
    EXPECT_EQ(log_.lines().size(), before);
}

using AdDeliveryTest = AdFixture;

TEST_F(AdDeliveryTest, ABurstIsDeliveredOneEntryAFrameInterstitialFirstAndFocusWaitsForAFreeFrame) {
    Started();
    const int interstitial = Last(AdKind::Interstitial);
    const int rewarded = Last(AdKind::Rewarded);
    AdSimulator::FinishLoad(rewarded);
    Settle();
    // The interstitial is not loaded, so this is answered at once, yet the callback stays
    // registered and receives the failures reported below.
    ads_->ShowInterstitialAd_SendEvent(journal_.Interstitial());
    ads_->ShowRewardedAd(journal_.Rewarded());
    Frame();
    EXPECT_THAT(journal_.Take(), ElementsAre("cb OnNotLoaded", "AdShow true"));

    AdSimulator::FailShow(interstitial, "first");
    AdSimulator::FailShow(interstitial, "second");
    AdSimulator::FailShow(rewarded, "busy");
    // Only puts the three failures in the manager's queues; their delivery begins with the next
    // frame, which is why the first Frame below yields one callback and not two.
    Settle();
    // Losing and regaining focus gives a single event. It is held back through both interstitial
    // deliveries and comes out in the frame that delivers the last entry.
    engine_.SetApplicationFocus(false);
    engine_.SetApplicationFocus(true);

    Frame();
    EXPECT_THAT(journal_.Take(), ElementsAre("cb FailedToShow"));
    Frame();
    EXPECT_THAT(journal_.Take(), ElementsAre("cb FailedToShow"));
    Frame();
    EXPECT_THAT(journal_.Take(), ElementsAre("cb OnAdFailedToShow false", "ApplicationFocus"));
    // The message is kept with its own entry, so the second failure is logged with its own text.
    EXPECT_TRUE(log_.Contains("tzGameSdk__Interstitial_FailedToShowsecond"));
    EXPECT_TRUE(log_.Contains("tzGameSdk__RewardedAd_FailedToShow_busy"));
}

TEST_F(AdDeliveryTest, AClosedInterstitialIsAnnouncedThenDeliveredThenReloadedInPlace) {
    Started();
    const int interstitial = Last(AdKind::Interstitial);
    AdSimulator::FinishLoad(interstitial);
    Settle();
    EXPECT_TRUE(ads_->InterstitialAdLoaded());
    ads_->ShowInterstitialAd_SendEvent(journal_.Interstitial());
    EXPECT_THAT(journal_.Take(), ElementsAre("AdShow true"));
    EXPECT_EQ(Record(interstitial).shows, 1);

    // Moves the clock on by half a second, so the close time differs from the time of the show.
    Frames(5);
    // Read before the close. Settle steps a frame of no length, so the manager stamps the close
    // with this same time, and the cast allows an exact comparison with its float.
    const float closedAt = static_cast<float>(engine::Time::time());
    AdSimulator::Close(interstitial);
    // The announcement and the close times come with this frame, while the game's callback waits
    // in the queue for the next one.
    Settle();
    EXPECT_THAT(journal_.Take(), ElementsAre("ClosedInsetAd"));
    EXPECT_EQ(ads_->LastClosedInterstitialAdTime(), closedAt);
    EXPECT_EQ(ads_->LastCloseAdTime(), closedAt);
    Frame();
    EXPECT_THAT(journal_.Take(),
                ElementsAre("cb OnAdClosed", "AdShow false", "LoadInterstitialAd"));
    EXPECT_EQ(Record(interstitial).loads, 1) << "the delivery frame does nothing else";
    Frame();
    EXPECT_EQ(Record(interstitial).loads, 2) << "the next idle frame reloads the same object";
    Frames(20);
    EXPECT_EQ(Record(interstitial).loads, 2) << "the close's timer finds it loading";
    EXPECT_EQ(Count(AdKind::Interstitial), 1);

    AdSimulator::FinishLoad(interstitial);
    Settle();
    // Drops the entries of the reload, so the second round is compared from its show onwards.
    journal_.Take();
    ads_->ShowInterstitialAd_SendEvent(journal_.Interstitial());
    AdSimulator::Close(interstitial);
    Settle();
    Frames(2);
    EXPECT_THAT(journal_.Take(), ElementsAre("AdShow true", "ClosedInsetAd", "cb OnAdClosed",
                                             "AdShow false", "LoadInterstitialAd"))
        << "the callback was dropped after the first close and registered again";
}

// Each answer is read from the journal without stepping a frame, so the callback has to run inside
// the request itself.
TEST_F(AdDeliveryTest, InterstitialRequestsAnswerAtOnceWhenNothingCanBeShown) {
    Make();
    ads_->ShowInterstitialAd_SendEvent(journal_.Interstitial());
    EXPECT_THAT(journal_.Take(), ElementsAre("cb NotInit"));
    EXPECT_EQ(AdSimulator::startRequests(), 1) << "a pending start is not asked again";
    AdSimulator::CompleteStart();
    Frame();
    journal_.Take();

    const int loadsBefore = Record(Last(AdKind::Interstitial)).loads;
    ads_->ShowInterstitialAd_SendEvent(journal_.Interstitial());
    EXPECT_THAT(journal_.Take(), ElementsAre("cb OnNotLoaded"));
    EXPECT_EQ(Record(Last(AdKind::Interstitial)).loads, loadsBefore) << "no load is started";

    ads_->RmoveAds();
    ads_->ShowInterstitialAd_SendEvent(journal_.Interstitial());
    // An empty callback is accepted: the call neither throws nor adds an entry, so the journal
    // holds only the answer to the call before it.
    ads_->ShowInterstitialAd_SendEvent({});
    EXPECT_THAT(journal_.Take(), ElementsAre("cb RemoveAds"));
}

TEST_F(AdDeliveryTest, ACallbackThatThrowsLosesItsEntryAndTheNextFrameGoesOn) {
    Started();
    const int interstitial = Last(AdKind::Interstitial);
    int calls = 0;
    ads_->ShowInterstitialAd_SendEvent([&](InterstitialAdCallBack result) {
        // The request is answered at once because nothing is loaded, and that answer must not be
        // counted. The test on the result comes first, so calls goes up only for failed shows.
        if (result == InterstitialAdCallBack::FailedToShow && ++calls == 1) {
            throw std::runtime_error("game code failed");
        }
    });
    AdSimulator::FailShow(interstitial, "a");
    AdSimulator::FailShow(interstitial, "b");
    Settle();
    // Two frames deliver the two entries and the third shows that nothing is left. If the entry
    // that threw were kept, it would arrive again and calls would reach 3.
    Frames(3);
    EXPECT_EQ(calls, 2) << "the second entry still arrives";
}

// The reload cool-down: first-load cool-down until the second failure, then the reload one for
// good; the timers run on scaled time.
struct CooldownCase {
    const char* name;
    AdKind kind;
};

class AdCooldownTest : public AdFixture, public ::testing::WithParamInterface<CooldownCase> {
  protected:
    // Adds up the loads of every object of the kind, so a reload is noticed whether it reuses an
    // object or makes a new one.
    int Loads() {
        int loads = 0;
        for (const auto& record : AdSimulator::objects(GetParam().kind)) {
            loads += record.loads;
        }
        return loads;
    }
    // Fails the newest object. Settle brings the failure to the manager without adding game time,
    // so the cool-down starts from zero.
    void Fail() {
        AdSimulator::FailLoad(Last(GetParam().kind), "No fill");
        Settle();
    }
    // Whole seconds of game time until the next load starts, up to limit.
    int SecondsUntilReload(int limit) {
        // Steps frames of one second and compares the load count after each. A result of -1 means
        // that no load began within limit frames.
        const int before = Loads();
        for (int second = 1; second <= limit; ++second) {
            Frame(1.0);
            if (Loads() != before) {
                return second;
            }
        }
        return -1;
    }
};

TEST_P(AdCooldownTest, TenSecondsAfterTheFirstFailureSixtyAfterEveryLaterOne) {
    Started({.firstLoadCd = 10, .loadCd = 60});
    Fail();
    // After ten frames the timer stands at exactly 10, which is not enough, so the load starts in
    // the eleventh. The 60 s cool-down gives 61 in the same way.
    EXPECT_EQ(SecondsUntilReload(100), 11) << "more than 10 s";
    Fail();
    EXPECT_EQ(SecondsUntilReload(100), 61) << "more than 60 s";
    AdSimulator::FinishLoad(Last(GetParam().kind));
    Settle();
    Fail();
    EXPECT_EQ(SecondsUntilReload(100), 61) << "a success in between does not bring back 10 s";
}

TEST_P(AdCooldownTest, TimersStandStillWhileTheTimeScaleIsZero) {
    Started({.firstLoadCd = 10, .loadCd = 60});
    Fail();
    Frame(4.0);
    engine_.SetTimeScale(0);
    // A hundred frames are stepped, but at scale 0 they add nothing to the timer.
    EXPECT_EQ(SecondsUntilReload(100), -1);
    engine_.SetTimeScale(1);
    // The 4 s from before the stop still count: 4 + 7 = 11, the first whole second past 10.
    EXPECT_EQ(SecondsUntilReload(100), 7) << "counted on from the 4 s it stood at";
}

// The format names become part of the test names, so they have to be unique and free of blanks.
INSTANTIATE_TEST_SUITE_P(Formats, AdCooldownTest,
                         ::testing::Values(CooldownCase{"Interstitial", AdKind::Interstitial},
                                           CooldownCase{"Rewarded", AdKind::Rewarded}),
                         [](const auto& info) { return std::string(info.param.name); });

using AdRemoveTest = AdFixture;

TEST_F(AdRemoveTest, RemovingAdsDestroysEveryObjectKeepsQueuedEntriesForNoOneAndHappensOnce) {
    Started({.multipleRewardAd = true, .showBanner = true});
    const int interstitial = Last(AdKind::Interstitial);
    ads_->ShowInterstitialAd_SendEvent(journal_.Interstitial());
    AdSimulator::FailShow(interstitial, "x");
    // Leaves the failure waiting in the queue. The Take that follows clears the immediate answer
    // to the request, so anything seen later would come from that entry.
    Settle();
    journal_.Take();

    ads_->RmoveAds();
    for (const auto& record : AdSimulator::objects()) {
        EXPECT_TRUE(record.destroyed) << record.id;
    }
    Frame();
    EXPECT_THAT(journal_.Take(), IsEmpty()) << "the queued entry reaches no callback";

    // Comparing the number of log lines shows that the second removal and the four calls after it
    // return without a trace.
    const auto logged = log_.lines().size();
    ads_->RmoveAds();
    ads_->ShowBannerAd();
    ads_->CloseBannerAd();
    ads_->LoadRewardedAd();
    ads_->LoadInterstitialAd();
    EXPECT_EQ(log_.lines().size(), logged);
    // Destroyed objects stay in the simulator's list, so the count would rise if a load made a new
    // one. The four are one interstitial, one banner and, with multipleRewardAd, two rewarded ads.
    EXPECT_EQ(AdSimulator::objects().size(), 4u) << "no load starts";
    EXPECT_FALSE(ads_->RewardedAdLoaded());
    EXPECT_FALSE(ads_->InterstitialAdLoaded());
}

}  // namespace
}  // namespace ad_test
