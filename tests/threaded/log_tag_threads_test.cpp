/*
 * Four threads log through LogTag while the main thread keeps writing its enabled flag, and a
 * scoped capture collects the output. After the join, the total and the count of each thread's
 * exact text show that no line was lost, split or mixed with another.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <thread>
#include <vector>

#include "platform/log.h"
#include "sdk/config/LogTag.h"
#include "sdk/config/sdk_config_fixture.h"

namespace {

using SDK::Config::LogTag;

// The ad network's notification threads log while the main thread applies the settings.
TEST(LogTagTest, LinesFromSeveralThreadsStayWhole) {
    const sdk_test::SdkSwitchesGuard guard;
    const engine::ScopedLogCapture log;
    constexpr int kThreads = 4;
    constexpr int kLines = 50;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < kLines; ++i) {
                LogTag::Log("thread " + std::to_string(t));
            }
        });
    }
    // Stores the same value each time: what matters is that the writes can overlap the workers'
    // calls.
    for (int i = 0; i < kLines; ++i) {
        LogTag::logEnabled = true;
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    const std::vector<std::string> lines = log.lines();
    // 4 * 50 = 200 lines.
    ASSERT_EQ(lines.size(), std::size_t{kThreads * kLines});
    for (int t = 0; t < kThreads; ++t) {
        const std::string line = "<color=green>tzGameSdk__thread " + std::to_string(t) + "</color>";
        EXPECT_EQ(log.Count(line), std::size_t{kLines}) << line;
    }
}

}  // namespace
