// The ad network stand-in's thread waits for its earliest notification while other threads
// queue more.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "platform/ads.h"

namespace {

// Auto mode: each load fills after a delay, so the thread is waiting while the next ones queue
// and the queue's storage grows under it.
TEST(AdSimulatorQueueTest, LoadsQueuedWhileTheThreadWaitsAllFill) {
    engine::AdSimulator::Reset();
    std::vector<std::unique_ptr<engine::RewardedAd>> ads;
    for (int i = 0; i < 64; ++i) {
        ads.push_back(std::make_unique<engine::RewardedAd>("unit"));
        ads.back()->Load({});
        // Time for the thread to wait for the earliest again before the next one queues.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    const auto loaded = [&] {
        for (const auto& ad : ads) {
            if (!ad->IsLoaded()) {
                return false;
            }
        }
        return true;
    };
    while (!loaded() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_TRUE(loaded());
    ads.clear();
    engine::AdSimulator::Reset();
}

}  // namespace
