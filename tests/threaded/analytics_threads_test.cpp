// Analytics and social notifications arriving on the simulators' own threads.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/analytics.h"
#include "platform/log.h"
#include "platform/social.h"
#include "sdk/SDKMgr.h"
#include "sdk/analytics/AnalyticsMgr.h"
#include "sdk/analytics/analytics_fixture.h"
#include "support/step_until.h"

namespace {

using engine::AnalyticsTestControl;
using sdk_test::SdkLine;
using ::testing::Contains;
using ::testing::Each;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// The fixture adds the main thread's identity to the shared analytics setup, so a test can tell on
// which thread each token was announced as well as in what order.
class AnalyticsThreadsTest : public sdk_test::AnalyticsFixture {
  protected:
    // Runs the explicit token request and lets its answer reach the main thread.
    void RequestToken() {
        // What the service is to answer must be set before this step: callers use SetToken or
        // FailTokenRequests first, then call RequestToken.
        engine_.Step(3.5);
        Settle();
    }

    // Taken while the fixture is constructed, on the thread that runs the test body and steps the
    // engine.
    const std::thread::id mainThread_ = std::this_thread::get_id();
};

TEST_F(AnalyticsThreadsTest, PushedTokensAreAnnouncedOnTheMainThreadInTheOrderTheyCame) {
    const auto manager = SetUpManager();
    for (const char* token : {"t1", "t2", "t3"}) {
        AnalyticsTestControl::PushToken(token);
    }
    // Waiting here steps no frame. Without it the log count below could be read while the
    // service's thread still had tokens to handle.
    AnalyticsTestControl::WaitIdle();
    // The handlers have run on the service's thread; nothing is announced before the frame.
    EXPECT_EQ(log_.Count("Received Registration Token: "), 3u);
    EXPECT_TRUE(journal_.tokens.empty());
    EXPECT_EQ(manager->m_Token, std::nullopt);

    // The explicit answer is requested while three announcements are still queued, so it must come
    // out fourth and be the token the manager ends with.
    AnalyticsTestControl::SetToken("explicit");
    RequestToken();
    EXPECT_THAT(journal_.tokens, ElementsAre("t1", "t2", "t3", "explicit"));
    EXPECT_THAT(journal_.threads, Each(mainThread_));
    EXPECT_EQ(manager->m_Token, "explicit");
    EXPECT_THAT(log_.lines(), Contains(SdkLine("Received Registration Token: t2")));
}

TEST_F(AnalyticsThreadsTest, TokensPushedFromManyThreadsEachArriveOnceInTheirPushersOrder) {
    const auto manager = SetUpManager();
    constexpr int kPushers = 4;
    constexpr int kTokensEach = 250;
    std::vector<std::thread> pushers;
    for (int p = 0; p < kPushers; ++p) {
        // The index p is copied because the loop variable changes while the threads run. Tokens
        // read "pusher:sequence", so the third one from pusher 2 is "2:2".
        pushers.emplace_back([p] {
            for (int i = 0; i < kTokensEach; ++i) {
                AnalyticsTestControl::PushToken(std::to_string(p) + ":" + std::to_string(i));
            }
        });
    }
    // Frames run while the tokens arrive.
    const bool allArrived = test_support::StepUntil(
        engine_, [&] { return journal_.tokens.size() >= kPushers * kTokensEach; });
    // Joining comes before the assertion: a failed ASSERT returns at once, and destroying a thread
    // that is still joinable ends the whole program.
    for (auto& pusher : pushers) {
        pusher.join();
    }
    ASSERT_TRUE(allArrived);
    // The wait above stops as soon as 1000 tokens are in. Settling once more gives a duplicate the
    // chance to show up before the exact count is checked.
    Settle();
    ASSERT_EQ(journal_.tokens.size(), static_cast<std::size_t>(kPushers * kTokensEach));
    EXPECT_THAT(journal_.threads, Each(mainThread_));
    // Holds the sequence number due next from each pusher. Pushers may interleave freely: "0:0",
    // "1:0", "0:1" passes, while "0:1" ahead of "0:0" fails.
    std::vector<int> next(kPushers, 0);
    for (const std::string& token : journal_.tokens) {
        // Reads one digit, which holds while there are at most ten pushers.
        const int pusher = token[0] - '0';
        EXPECT_EQ(token, std::to_string(pusher) + ":" + std::to_string(next[pusher]));
        ++next[pusher];
    }
    EXPECT_EQ(manager->m_Token, journal_.tokens.back());
}

TEST_F(AnalyticsThreadsTest, AFailedTokenRequestIsLoggedAsUnhandledKeepsTheTokenAndIsNotRepeated) {
    const auto manager = SetUpManager();
    // A known token comes first, so that a failed request that cleared or replaced it would be
    // noticed.
    AnalyticsTestControl::PushToken("before");
    Settle();
    AnalyticsTestControl::FailTokenRequests("token service unreachable");
    RequestToken();
    EXPECT_EQ(manager->m_Token, "before");
    EXPECT_THAT(journal_.tokens, ElementsAre("before"));
    const auto entries = log_.sink().entries();
    const auto failure = std::find_if(entries.begin(), entries.end(), [](const auto& entry) {
        return entry.line.find("token service unreachable") != std::string::npos;
    });
    ASSERT_NE(failure, entries.end());
    EXPECT_EQ(failure->level, engine::LogLevel::Error);
    EXPECT_EQ(log_.Count("GET TOKEN ASYNC"), 0u);
    // A thousand more frames give a retry time to happen; the request count must still be 1
    // afterwards.
    for (int i = 0; i < 1000; ++i) {
        engine_.Step(1);
    }
    EXPECT_EQ(AnalyticsTestControl::tokenRequests(), 1);
}

TEST_F(AnalyticsThreadsTest, AMessageIsLoggedWithItsSenderAndAnnouncesNothing) {
    const auto manager = SetUpManager();
    AnalyticsTestControl::PushMessage({"campaign-42", {{"reward", "gems"}}});
    Settle();
    EXPECT_THAT(log_.lines(), Contains(SdkLine("Received a new message from: campaign-42")));
    EXPECT_TRUE(journal_.tokens.empty());
    EXPECT_EQ(manager->m_Token, std::nullopt);
}

TEST_F(AnalyticsThreadsTest, ATokenArrivingAfterTheManagerIsGoneIsDropped) {
    const auto manager = SetUpManager();
    // The manager goes before the push, so the token finds no one to announce it. The manager
    // pointer must not be used from here on.
    engine::DestroyImmediate(manager->gameObject());
    AnalyticsTestControl::PushToken("late");
    Settle();
    EXPECT_TRUE(journal_.tokens.empty());
}

// Records the thread that writes each line.
class ThreadLogSink final : public engine::LogSink {
  public:
    void Write(engine::LogLevel /*level*/, std::string_view line) override {
        // The line is copied into a string, since the view need not outlive this call.
        lines.emplace_back(line, std::this_thread::get_id());
    }
    std::vector<std::pair<std::string, std::thread::id>> lines;  // written under the log's lock
};

TEST_F(AnalyticsThreadsTest, TheSocialSdksOutcomeIsLoggedOnTheMainThread) {
    for (const bool fails : {false, true}) {
        SCOPED_TRACE(fails);
        // Both rounds share the SDK's static state, so it is reset before the outcome of this
        // round is chosen.
        engine::SocialSdkTestControl::Reset();
        engine::SocialSdkTestControl::SetInitFails(fails);
        const auto sink = std::make_shared<ThreadLogSink>();
        engine::Log::AddSink(sink);
        SDK::SDKMgr::InitSDK(false, {});
        Settle();
        // The sink is removed before its lines are searched, because the vector has no lock of its
        // own.
        engine::Log::RemoveSink(sink);
        const std::string expected = fails ? "sn not inited" : "sn inited";
        const auto written = std::find_if(sink->lines.begin(), sink->lines.end(),
                                          [&](const auto& line) { return line.first == expected; });
        ASSERT_NE(written, sink->lines.end());
        EXPECT_EQ(written->second, mainThread_);
    }
}

}  // namespace
