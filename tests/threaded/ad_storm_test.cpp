// A storm of ad network notifications from four threads while the main thread steps frames:
// every result the queues hold is delivered exactly once, in order, at most one per frame, and
// the only ones that never arrive are those a delivered close emptied from its queue.
#include <gmock/gmock.h>

#include <chrono>
#include <cstdio>
#include <latch>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <thread>

#include "sdk/ad/ad_fixture.h"

namespace ad_test {
namespace {

using engine::AdNotification;

constexpr int kThreads = 4;
constexpr int kNotifications = 10000;

// Whether delivered can come from expected in order, each entry once, skipping only runs of
// entries directly behind a delivered close (the queue it emptied). Closes start with close.
bool DeliveredInOrder(const std::vector<std::string>& expected,
                      const std::vector<std::string>& delivered, const std::string& close) {
    // The positions in expected that the entries delivered so far can have reached; behind a
    // close only the earliest such position matters, as any later one can be reached from it.
    std::set<std::size_t> exact = {0};
    std::optional<std::size_t> behindClose;
    for (const std::string& entry : delivered) {
        const bool isClose = entry.starts_with(close);
        std::set<std::size_t> next;
        std::optional<std::size_t> nextBehindClose;
        const auto reach = [&](std::size_t k) {
            if (isClose) {
                nextBehindClose = std::min(nextBehindClose.value_or(k + 1), k + 1);
            } else {
                next.insert(k + 1);
            }
        };
        for (const std::size_t position : exact) {
            if (position < expected.size() && expected[position] == entry) {
                reach(position);
            }
        }
        if (behindClose) {
            for (std::size_t k = *behindClose; k < expected.size(); ++k) {
                if (expected[k] == entry) {
                    reach(k);
                }
            }
        }
        if (next.empty() && !nextBehindClose) {
            return false;
        }
        exact = std::move(next);
        behindClose = nextBehindClose;
    }
    return behindClose || exact.contains(expected.size());
}

class AdStormTest : public AdFixture {
  protected:
    // What the queues held, in the order the network's thread handled the notifications.
    void Expect(std::vector<std::string>& interstitial, std::vector<std::string>& rewarded) {
        std::map<int, AdKind> kinds;
        for (const auto& record : AdSimulator::objects()) {
            kinds[record.id] = record.kind;
        }
        bool earned = false;
        for (const auto& delivery : AdSimulator::deliveries()) {
            if (delivery.dropped || delivery.id == 0) {
                continue;
            }
            const AdNotification n = delivery.notification;
            if (kinds[delivery.id] == AdKind::Interstitial) {
                if (n == AdNotification::Closed) {
                    interstitial.push_back(Text(InterstitialAdCallBack::OnAdClosed));
                } else if (n == AdNotification::FailedToShow) {
                    interstitial.push_back(Text(InterstitialAdCallBack::FailedToShow));
                }
            } else if (kinds[delivery.id] == AdKind::Rewarded) {
                if (n == AdNotification::UserEarnedReward) {
                    earned = true;
                } else if (n == AdNotification::Closed) {
                    rewarded.push_back(Text(RewardAdCallBack::OnAdClosed, earned));
                    earned = false;
                } else if (n == AdNotification::FailedToLoad) {
                    rewarded.push_back(Text(RewardAdCallBack::OnAdFailToLoad, false));
                } else if (n == AdNotification::FailedToShow) {
                    rewarded.push_back(Text(RewardAdCallBack::OnAdFailedToShow, false));
                }
            }
        }
    }

    // One thread's share: loads, failures, rewards and closes to the live interstitial and the
    // newest rewarded objects.
    static void Storm(unsigned seed, int count, std::latch& start) {
        std::mt19937 random(seed);
        start.arrive_and_wait();
        for (int i = 0; i < count; ++i) {
            const auto interstitial = AdSimulator::last(AdKind::Interstitial);
            std::vector<int> live;
            for (const auto& record : AdSimulator::objects(AdKind::Rewarded)) {
                if (!record.destroyed) {
                    live.push_back(record.id);
                }
            }
            if (live.empty()) {
                // Between a slot's drop and its reload: a late notification of the last object.
                live.push_back(AdSimulator::last(AdKind::Rewarded)->id);
            }
            const int id = random() % 3 == 0 ? interstitial->id : live[random() % live.size()];
            switch (random() % 8) {
                case 0:
                case 1:
                    AdSimulator::FinishLoad(id);
                    break;
                case 2:
                    AdSimulator::FailLoad(id, "No fill");
                    break;
                case 3:
                    AdSimulator::FailShow(id, "Busy");
                    break;
                case 4:
                case 5:
                    AdSimulator::EarnReward(id);
                    break;
                default:
                    AdSimulator::Close(id);
                    break;
            }
            if (i % 8 == 0) {
                std::this_thread::sleep_for(std::chrono::microseconds(100));
            }
        }
    }

    // Asks again for both formats when the last request's callback has gone.
    void RegisterCallbacks() {
        if (!interstitialRegistered_) {
            interstitialRegistered_ = true;
            inRequest_ = true;
            ads_->ShowInterstitialAd_SendEvent([this](InterstitialAdCallBack result) {
                if (inRequest_) {
                    return;  // answered at once, not from the queue
                }
                interstitialDelivered_.push_back(Text(result));
                ++interstitialThisFrame_;
                interstitialRegistered_ = result != InterstitialAdCallBack::OnAdClosed;
            });
            inRequest_ = false;
        }
        if (!rewardedRegistered_) {
            rewardedRegistered_ = true;
            ads_->ShowRewardedAd([this](RewardAdCallBack result, bool reward) {
                if (result == RewardAdCallBack::OnNoLoadedTimeOut) {
                    ++timeOuts_;  // from the reward wait, not from the queue
                    rewardedRegistered_ = false;
                    return;
                }
                rewardedDelivered_.push_back(Text(result, reward));
                ++rewardedThisFrame_;
                rewardedRegistered_ = result != RewardAdCallBack::OnAdClosed;
            });
        }
    }

    // One frame; how many queued results it delivered: one of each queue at most, and none of
    // the rewarded one in a frame that delivered an interstitial result.
    int StepFrame() {
        RegisterCallbacks();
        interstitialThisFrame_ = 0;
        rewardedThisFrame_ = 0;
        engine_.Step(1.0 / 60);
        ++frames_;
        EXPECT_LE(interstitialThisFrame_, 1) << "frame " << frames_;
        EXPECT_LE(rewardedThisFrame_, 1) << "frame " << frames_;
        EXPECT_FALSE(interstitialThisFrame_ > 0 && rewardedThisFrame_ > 0) << "frame " << frames_;
        return interstitialThisFrame_ + rewardedThisFrame_;
    }

    bool interstitialRegistered_ = false;
    bool rewardedRegistered_ = false;
    bool inRequest_ = false;
    int interstitialThisFrame_ = 0;
    int rewardedThisFrame_ = 0;
    int frames_ = 0;
    int timeOuts_ = 0;
    std::vector<std::string> interstitialDelivered_;
    std::vector<std::string> rewardedDelivered_;
};

TEST_F(AdStormTest, EveryQueuedResultArrivesOnceInOrderOnePerFrame) {
    const auto began = std::chrono::steady_clock::now();
    // Short cool-downs, so that both slots reload often while the storm lasts.
    Started({.firstLoadCd = 1, .loadCd = 2, .multipleRewardAd = true});
    std::latch start(kThreads + 1);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back(Storm, 1000u + t, kNotifications / kThreads, std::ref(start));
    }
    start.arrive_and_wait();
    while (AdSimulator::deliveries().size() < kNotifications / 2) {
        StepFrame();
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    const int stormFrames = frames_;
    AdSimulator::WaitIdle();
    // Drain: both queues are empty once a long run of frames with callbacks waiting delivers
    // nothing.
    for (int idle = 0; idle < 600;) {
        idle = StepFrame() == 0 ? idle + 1 : 0;
    }

    std::vector<std::string> interstitialExpected;
    std::vector<std::string> rewardedExpected;
    Expect(interstitialExpected, rewardedExpected);
    const std::size_t handled = AdSimulator::deliveries().size();
    EXPECT_GE(handled, static_cast<std::size_t>(kNotifications));
    EXPECT_TRUE(DeliveredInOrder(interstitialExpected, interstitialDelivered_, "OnAdClosed"));
    EXPECT_TRUE(DeliveredInOrder(rewardedExpected, rewardedDelivered_, "OnAdClosed"));
    EXPECT_FALSE(interstitialDelivered_.empty());
    EXPECT_FALSE(rewardedDelivered_.empty());

    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    std::printf(
        "ad storm: %d notifications from %d threads (%zu handled by the network's thread), %d "
        "frames during the storm and %d in all, results queued %zu interstitial + %zu rewarded, "
        "delivered %zu + %zu, %d reward "
        "wait time-outs, %.2f s\n",
        kNotifications, kThreads, handled, stormFrames, frames_, interstitialExpected.size(),
        rewardedExpected.size(), interstitialDelivered_.size(), rewardedDelivered_.size(),
        timeOuts_, seconds);
}

TEST(AdStormOrderCheckTest, OnlyRunsBehindADeliveredCloseMayBeMissing) {
    const std::string c = "OnAdClosed";
    struct Case {
        std::vector<std::string> expected;
        std::vector<std::string> delivered;
        bool ok;
    };
    const Case cases[] = {
        {{"a", "b", c}, {"a", "b", c}, true},
        {{"a", c, "b", "b", "a"}, {"a", c, "a"}, true},
        {{"a", c, "b"}, {"a", c}, true},
        {{"a", "b", c}, {"a", c}, false},       // b lost without a close before it
        {{"a", "b"}, {"b", "a"}, false},        // out of order
        {{"a", c}, {"a", c, c}, false},         // delivered twice
        {{"a", "b"}, {"a"}, false},             // b never arrived
        {{c, "a", c, "a"}, {c, c, "a"}, true},  // a run behind each close
    };
    for (const Case& test : cases) {
        EXPECT_EQ(DeliveredInOrder(test.expected, test.delivered, c), test.ok)
            << ::testing::PrintToString(test.delivered);
    }
}

}  // namespace
}  // namespace ad_test
