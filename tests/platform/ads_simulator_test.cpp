/*
 * Exercises the simulated ad network in two modes: a scripted one, in which the test itself issues
 * each ad event, and an automatic one, in which loads fill and ads put up a closable picture by
 * themselves. Handlers append text to a mutex-guarded journal, because notifications arrive on a
 * thread other than the test's. Scripted tests that fire events call WaitIdle before they read
 * what arrived; automatic ones step the engine until an entry or an object turns up.
 */
#include "platform/ads.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/engine.h"
#include "platform/ui.h"
#include "support/step_until.h"

namespace {

using engine::AdKind;
using engine::AdNotification;
using engine::AdSimulator;
using ::testing::ElementsAre;

// What the handlers saw, with the thread each ran on.
class Journal {
  public:
    // Entry and thread id are pushed under one lock, so both vectors stay the same length and
    // index i of each belongs to the same call.
    void Add(std::string entry) {
        std::lock_guard lock(mutex_);
        entries_.push_back(std::move(entry));
        threads_.push_back(std::this_thread::get_id());
    }
    // Returns a copy made under the lock, so the caller can walk through it while the simulator's
    // thread keeps adding.
    std::vector<std::string> entries() const {
        std::lock_guard lock(mutex_);
        return entries_;
    }
    std::vector<std::thread::id> threads() const {
        std::lock_guard lock(mutex_);
        return threads_;
    }

    // The handlers keep a pointer to this journal, which therefore has to outlive every
    // notification still to come, and a copy of name. The name prefixes each entry, so two ads can
    // share one journal: "i failedToShow ..." beside "r loaded".
    engine::AdHandlers Handlers(const std::string& name) {
        engine::AdHandlers h;
        h.loaded = [this, name] { Add(name + " loaded"); };
        h.failedToLoad = [this, name](const engine::LoadAdError& e) {
            Add(name + " failedToLoad " + e.GetMessage());
        };
        h.opening = [this, name] { Add(name + " opening"); };
        h.closed = [this, name] { Add(name + " closed"); };
        h.paid = [this, name](const engine::AdValue& v) {
            Add(name + " paid " + std::to_string(v.valueMicros));
        };
        h.impressionRecorded = [this, name] { Add(name + " impression"); };
        h.failedToShow = [this, name](const engine::AdError& e) {
            Add(name + " failedToShow " + e.GetMessage());
        };
        h.userEarnedReward = [this, name](const engine::AdReward&) { Add(name + " reward"); };
        return h;
    }

  private:
    // Mutable because the const readers lock it too.
    mutable std::mutex mutex_;
    std::vector<std::string> entries_;
    std::vector<std::thread::id> threads_;
};

class ScriptedAdsTest : public ::testing::Test {
  protected:
    // While this lives, a load stays open until the test finishes or fails it.
    engine::ScopedScriptedAds scripted_;
    Journal journal_;
};

TEST_F(ScriptedAdsTest, NotificationsArriveInOrderOnTheSimulatorsThreadNeverInsideTheCall) {
    engine::RewardedAd ad("unit-r");
    ad.SetHandlers(journal_.Handlers("r"));
    ad.Load({});
    AdSimulator::FinishLoad(ad.id());
    AdSimulator::Open(ad.id());
    AdSimulator::RecordImpression(ad.id());
    AdSimulator::Pay(ad.id(), {1500, "USD"});
    AdSimulator::EarnReward(ad.id());
    AdSimulator::Close(ad.id());
    // Delivered even after the close: a script need not follow the order of a real ad's life.
    AdSimulator::FailLoad(ad.id(), "No fill");
    AdSimulator::FailShow(ad.id(), "Busy");
    AdSimulator::WaitIdle();

    EXPECT_THAT(journal_.entries(),
                ElementsAre("r loaded", "r opening", "r impression", "r paid 1500", "r reward",
                            "r closed", "r failedToLoad No fill", "r failedToShow Busy"));
    // A handler run inside the call that caused it would have carried this thread's id, so the
    // check covers both halves of the test's name.
    for (const std::thread::id thread : journal_.threads()) {
        EXPECT_NE(thread, std::this_thread::get_id());
    }
}

TEST_F(ScriptedAdsTest, LoadingShowingAndDestroyingAreRecordedAndADestroyedObjectHearsNothing) {
    engine::InterstitialAd ad("unit-i");
    ad.SetHandlers(journal_.Handlers("i"));
    ad.Load({});
    EXPECT_FALSE(ad.IsLoaded()) << "scripted loads wait for the test";
    AdSimulator::FinishLoad(ad.id());
    AdSimulator::WaitIdle();
    EXPECT_TRUE(ad.IsLoaded());
    ad.Show();
    EXPECT_FALSE(ad.IsLoaded()) << "a shown ad has to load again";
    ad.Destroy();
    // The id outlives Destroy: the close is accepted and logged as a dropped delivery, but no
    // handler runs.
    AdSimulator::Close(ad.id());
    AdSimulator::WaitIdle();

    EXPECT_THAT(journal_.entries(), ElementsAre("i loaded"));
    const engine::AdRecord record = AdSimulator::object(ad.id());
    EXPECT_EQ(record.kind, AdKind::Interstitial);
    EXPECT_EQ(record.unit, "unit-i");
    EXPECT_EQ(record.loads, 1);
    EXPECT_EQ(record.shows, 1);
    EXPECT_TRUE(record.destroyed);
    const auto deliveries = AdSimulator::deliveries();
    // The finished load, which reached its handler, and then the close, which did not. Showing the
    // ad by itself delivered nothing.
    ASSERT_EQ(deliveries.size(), 2u);
    EXPECT_FALSE(deliveries[0].dropped);
    EXPECT_EQ(deliveries[1].notification, AdNotification::Closed);
    EXPECT_TRUE(deliveries[1].dropped);
    EXPECT_THROW(AdSimulator::Close(999), std::out_of_range);
}

TEST_F(ScriptedAdsTest, BannersKeepTheirSizeAndPositionAndCountShowsAndHides) {
    engine::BannerAd standard("unit-b");
    engine::BannerAd custom("unit-b", 320, 100, 10, 20);
    custom.Show();
    custom.Hide();
    // The banner is already hidden, yet this call counts as well: hides tallies calls, not changes
    // of visibility.
    custom.Hide();

    // Without the four numbers the field stays empty; with them it keeps the order of the
    // constructor's arguments.
    EXPECT_FALSE(AdSimulator::object(standard.id()).customSizeAndPosition);
    const engine::AdRecord record = AdSimulator::object(custom.id());
    EXPECT_EQ(record.customSizeAndPosition, (std::vector<int>{320, 100, 10, 20}));
    EXPECT_EQ(record.shows, 1);
    EXPECT_EQ(record.hides, 2);
    EXPECT_EQ(AdSimulator::last(AdKind::Banner)->id, custom.id());
}

TEST_F(ScriptedAdsTest, StartTestDevicesAndTheInspectorWaitForTheScript) {
    std::vector<std::string> seen;
    std::mutex mutex;
    // The callback is held back until CompleteStart, so "started" comes last in the list although
    // it was asked for first.
    engine::AdNetwork::Start([&] {
        std::lock_guard lock(mutex);
        seen.push_back("started");
    });
    // The empty id is kept as given: the list read at the end has both entries.
    engine::AdNetwork::SetRequestConfiguration({{"dev-1", ""}});
    for (const std::optional<std::string>& error :
         {std::optional<std::string>{"Not allowed"}, std::optional<std::string>{}}) {
        engine::AdNetwork::OpenAdInspector([&](const std::optional<engine::AdError>& closed) {
            std::lock_guard lock(mutex);
            seen.push_back(closed ? "inspector " + closed->GetMessage() : "inspector ok");
        });
        // Closes the inspector just opened. Without an error the callback receives an empty
        // optional and records "inspector ok".
        AdSimulator::CloseInspector(error);
    }
    AdSimulator::WaitIdle();
    {
        // The block gives the mutex back before CompleteStart: the start callback needs it, and
        // WaitIdle could not finish while that callback was blocked.
        std::lock_guard lock(mutex);
        EXPECT_THAT(seen, ElementsAre("inspector Not allowed", "inspector ok"));
    }
    AdSimulator::CompleteStart();
    AdSimulator::WaitIdle();

    std::lock_guard lock(mutex);
    EXPECT_THAT(seen, ElementsAre("inspector Not allowed", "inspector ok", "started"));
    EXPECT_EQ(AdSimulator::startRequests(), 1);
    EXPECT_EQ(AdSimulator::inspectorOpens(), 2);
    EXPECT_THAT(AdSimulator::appliedTestDeviceIds(), ElementsAre("dev-1", ""));
}

// The player's mode: fills by itself, shows the ad picture and closes on the button.
class AutoAdsTest : public ::testing::Test {
  protected:
    // The simulator's state is shared by the whole process, so it is reset before and after each
    // test; the first test checks that this leaves the mode at Auto.
    AutoAdsTest() { AdSimulator::Reset(); }
    // The body runs before the members are destroyed, so the journal and the engine still exist
    // while the simulator is reset.
    ~AutoAdsTest() override { AdSimulator::Reset(); }

    // Loads ad, waits for the fill, shows it and waits for its picture's close button.
    void LoadAndShow(engine::AdObject& ad) {
        ad.Load({});
        ASSERT_TRUE(test_support::StepUntil(engine_, [&] { return ad.IsLoaded(); }));
        ad.Show();
        ASSERT_TRUE(test_support::StepUntil(
            engine_, [] { return static_cast<bool>(engine::GameObject::Find("btnAdClose")); }));
    }

    // Searches a snapshot for the whole entry, so polling holds the journal's lock only while
    // copying.
    bool Saw(const std::string& entry) const {
        const auto entries = journal_.entries();
        return std::find(entries.begin(), entries.end(), entry) != entries.end();
    }

    Journal journal_;
    engine::Engine engine_;
};

TEST_F(AutoAdsTest, ARewardedAdFillsShowsItsPictureRewardsAfterAWhileAndClosesOnTheButton) {
    ASSERT_EQ(AdSimulator::mode(), engine::AdMode::Auto);
    engine::RewardedAd ad("unit-r");
    ad.SetHandlers(journal_.Handlers("r"));
    LoadAndShow(ad);
    // A failed ASSERT inside LoadAndShow leaves only that helper, so the test has to end itself.
    if (HasFatalFailure()) {
        return;
    }
    const engine::Ref<engine::GameObject> screen = engine::GameObject::Find("AdScreen");
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->GetComponent<engine::Canvas>()->sortingOrder(), 32767);
    ASSERT_TRUE(test_support::StepUntil(engine_, [&] { return Saw("r reward"); }));
    // The reward comes while the ad is still open; the close waits for the tap below.
    EXPECT_FALSE(Saw("r closed"));

    engine::EventSystem::current().Tap("btnAdClose");
    ASSERT_TRUE(test_support::StepUntil(engine_, [&] { return Saw("r closed"); }));
    EXPECT_THAT(journal_.entries(),
                ElementsAre("r loaded", "r opening", "r impression", "r reward", "r closed"));
    engine_.Step(0.1);
    EXPECT_FALSE(engine::GameObject::Find("AdScreen"));
}

TEST_F(AutoAdsTest, AnAdClosedBeforeTheRewardTimeEarnsNothingAndAnUnloadedOneFailsToShow) {
    engine::InterstitialAd notReady("unit-i");
    notReady.SetHandlers(journal_.Handlers("i"));
    // Shown without a Load: the refusal comes through the failedToShow handler, not as an
    // exception from Show.
    notReady.Show();
    ASSERT_TRUE(test_support::StepUntil(
        engine_, [&] { return Saw("i failedToShow The ad has not loaded."); }));

    engine::RewardedAd ad("unit-r");
    ad.SetHandlers(journal_.Handlers("r"));
    LoadAndShow(ad);
    if (HasFatalFailure()) {
        return;
    }
    engine::EventSystem::current().Tap("btnAdClose");
    ASSERT_TRUE(test_support::StepUntil(engine_, [&] { return Saw("r closed"); }));
    // Real time has to pass here, not engine frames. The reward is due after 2 s on screen, so 2.2
    // s would bring out one that the close had failed to cancel, and WaitIdle then lets it be
    // delivered. Without the wait the check below would pass merely by being early.
    std::this_thread::sleep_for(std::chrono::milliseconds(2200));
    AdSimulator::WaitIdle();
    EXPECT_FALSE(Saw("r reward"));
}

}  // namespace
