/*
 * Checks the simulated analytics service and social SDK, above all on which thread and when each
 * of them answers. A dependency check completes by itself, but its continuations wait for an
 * engine step on the main thread; token requests are answered on the service thread, and the
 * social SDK's init on a thread of its own. The simulators keep process-wide state, which has to
 * be reset between tests, and WaitIdle has to return before an answer is read.
 */
#include "platform/analytics.h"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/engine.h"
#include "platform/social.h"

namespace {

using engine::Analytics;
using engine::AnalyticsTestControl;
using engine::DependencyStatus;

class AnalyticsSimulatorTest : public ::testing::Test {
  protected:
    // Reset on both sides, so that no status, token, failure or count carries over from one test
    // to another.
    AnalyticsSimulatorTest() { AnalyticsTestControl::Reset(); }
    ~AnalyticsSimulatorTest() override { AnalyticsTestControl::Reset(); }

    engine::Engine engine_;
};

TEST_F(AnalyticsSimulatorTest, EveryStatusPrintsItsOwnName) {
    const std::pair<DependencyStatus, const char*> cases[] = {
        {DependencyStatus::Available, "Available"},
        {DependencyStatus::UnavailableDisabled, "UnavailableDisabled"},
        {DependencyStatus::UnavailableInvalid, "UnavailableInvalid"},
        {DependencyStatus::UnavailableMissing, "UnavailableMissing"},
        {DependencyStatus::UnavailablePermission, "UnavailablePermission"},
        {DependencyStatus::UnavailableUpdating, "UnavailableUpdating"},
        {DependencyStatus::UnavailableUpdaterequired, "UnavailableUpdaterequired"},
        {DependencyStatus::UnavailableOther, "UnavailableOther"},
    };
    // Compared exactly as spelled, including the small r in "UnavailableUpdaterequired".
    for (const auto& [status, name] : cases) {
        EXPECT_EQ(engine::ToString(status), name);
    }
}

TEST_F(AnalyticsSimulatorTest,
       TheContinuationRunsOnTheMainThreadInAFrameWhetherAskedBeforeOrAfter) {
    AnalyticsTestControl::SetDependencyStatus(DependencyStatus::UnavailableMissing);
    std::vector<std::pair<DependencyStatus, std::thread::id>> answers;
    // Needs no lock: the continuations run on this thread, inside Step.
    const auto record = [&](DependencyStatus status) {
        answers.emplace_back(status, std::this_thread::get_id());
    };
    const engine::DependencyCheck early = Analytics::CheckAndFixDependenciesAsync();
    Analytics::ContinueWithOnMainThread(early, record);
    AnalyticsTestControl::WaitIdle();
    ASSERT_TRUE(early.IsCompleted());
    EXPECT_EQ(early.Result(), DependencyStatus::UnavailableMissing);
    Analytics::ContinueWithOnMainThread(early, record);  // already answered
    // The check is complete, yet neither continuation has run, not even the one added after
    // completion: both wait for a frame.
    EXPECT_TRUE(answers.empty());
    // A step of zero length is still a frame, and it runs both continuations.
    engine_.Step(0);
    const std::pair<DependencyStatus, std::thread::id> expected{
        DependencyStatus::UnavailableMissing, std::this_thread::get_id()};
    EXPECT_EQ(answers, (std::vector{expected, expected}));
}

TEST_F(AnalyticsSimulatorTest, TokenRequestsAnswerOnTheServiceThreadWithTheTokenOrTheFailure) {
    struct Case {
        std::optional<std::string> failure;
        const char* token;
    };
    const Case cases[] = {{std::nullopt, "tok-1"}, {"refused", ""}};
    for (const Case& c : cases) {
        // The token is set in the failing case too, which shows that a failure hides it: the
        // answer's Token is then empty.
        AnalyticsTestControl::SetToken("tok-1");
        // An empty optional lets requests succeed; a text makes them fail with that message.
        AnalyticsTestControl::FailTokenRequests(c.failure);
        std::optional<engine::TokenResult> answer;
        std::thread::id answeredOn;
        // The callback writes to locals of this round from another thread, so WaitIdle has to
        // return before they are read or go out of scope.
        Analytics::GetTokenAsync([&](const engine::TokenResult& result) {
            answer = result;
            answeredOn = std::this_thread::get_id();
        });
        AnalyticsTestControl::WaitIdle();
        ASSERT_TRUE(answer);
        EXPECT_EQ(answeredOn, AnalyticsTestControl::serviceThread());
        EXPECT_NE(answeredOn, std::this_thread::get_id());
        EXPECT_EQ(answer->Token, c.token);
        if (c.failure) {
            ASSERT_TRUE(answer->Failure);
            try {
                // The failure is an exception pointer, so its message can be read only by throwing
                // it again. An exception of another type would escape the handler below and fail
                // the test.
                std::rethrow_exception(answer->Failure);
            } catch (const std::runtime_error& error) {
                EXPECT_EQ(std::string(error.what()), *c.failure);
            }
        } else {
            EXPECT_FALSE(answer->Failure);
        }
    }
    // Both rounds count, the refused one included, as the reset happens only between tests.
    EXPECT_EQ(AnalyticsTestControl::tokenRequests(), 2);
}

TEST_F(AnalyticsSimulatorTest, AnUnansweredCheckHasNoResultAndRunsNoContinuation) {
    // Default-constructed, so no request stands behind it and it never completes; asking for its
    // result throws instead of waiting.
    const engine::DependencyCheck check;
    EXPECT_FALSE(check.IsCompleted());
    EXPECT_THROW(check.Result(), std::logic_error);
    bool ran = false;
    Analytics::ContinueWithOnMainThread(check, [&](DependencyStatus) { ran = true; });
    engine_.Step(0);
    EXPECT_FALSE(ran);
}

TEST(SocialSdkSimulatorTest, InitCompletesOnItsOwnThreadAndRecordsEachStart) {
    for (const bool fails : {false, true}) {
        // Reset in each round, which is why initCalls is 1 both times and not 2 in the second.
        engine::SocialSdkTestControl::Reset();
        engine::SocialSdkTestControl::SetInitFails(fails);
        std::thread::id completedOn;
        // The callback runs whether or not init succeeded, so it says nothing about the outcome;
        // IsInitialized does.
        engine::SocialSdk::Init([&] { completedOn = std::this_thread::get_id(); });
        engine::SocialSdkTestControl::WaitIdle();
        EXPECT_EQ(completedOn, engine::SocialSdkTestControl::sdkThread());
        EXPECT_NE(completedOn, std::this_thread::get_id());
        EXPECT_EQ(engine::SocialSdk::IsInitialized(), !fails);
        EXPECT_EQ(engine::SocialSdkTestControl::initCalls(), 1);
    }
    engine::SocialSdkTestControl::Reset();
}

}  // namespace
