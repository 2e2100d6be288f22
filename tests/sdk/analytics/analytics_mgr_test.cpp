/*
 * Runs the analytics manager against simulated services and checks its set-up and its single token
 * request. Init asks for the dependency status, a simulator thread answers, and the next frame
 * carries on with the set-up if the status is Available. From then on game time is counted, and
 * the token is requested once more than 3 s have passed. Settle waits for the simulators before it
 * steps a frame, so the tests call it wherever an answer must have arrived; Run steps frames
 * without waiting.
 */
#include "sdk/analytics/AnalyticsMgr.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "analytics_fixture.h"
#include "platform/analytics.h"

namespace {

using engine::AnalyticsTestControl;
using engine::DependencyStatus;
using sdk_test::SdkLine;
using ::testing::Contains;
using ::testing::IsEmpty;

class AnalyticsMgrTest : public sdk_test::AnalyticsFixture {
  protected:
    // frames frames of seconds each.
    void Run(int frames, double seconds) {
        for (int i = 0; i < frames; ++i) {
            engine_.Step(seconds);
        }
    }
};

// The optional is compared as a whole, so a missing default has to come back missing and an empty
// one empty. Init is not called, and the zero checks at the end show that reading a value does not
// start the set-up.
TEST_F(AnalyticsMgrTest, RemoteConfigAnswersTheDefaultWhateverTheKey) {
    struct Case {
        const char* key;
        std::optional<std::string> defaultValue;
    };
    const Case cases[] = {
        {"any", "7"},
        {"any", std::nullopt},
        {"", ""},
        {"ad_interval", "{\"a\": 1}"},
    };
    const auto manager = MakeManager();
    for (const Case& c : cases) {
        EXPECT_EQ(manager->RemoteConfigGetValue(c.key, c.defaultValue), c.defaultValue) << c.key;
    }
    EXPECT_EQ(AnalyticsTestControl::dependencyChecks(), 0);
}

TEST_F(AnalyticsMgrTest, AvailableDependenciesSetUpCollectionTimeOutAndBothHandlers) {
    const auto manager = SetUpManager();
    EXPECT_TRUE(AnalyticsTestControl::collectionEnabled());
    EXPECT_EQ(AnalyticsTestControl::sessionTimeout(), std::chrono::minutes(30));
    EXPECT_EQ(AnalyticsTestControl::tokenSubscribers(), 1);
    EXPECT_EQ(AnalyticsTestControl::messageSubscribers(), 1);
    // The whole log is compared, so one extra line during set-up fails the test.
    EXPECT_EQ(log_.lines(), std::vector<std::string>{SdkLine("Available")});
}

TEST_F(AnalyticsMgrTest, UnavailableDependenciesNeverRequestATokenUntilALaterInitSucceeds) {
    for (const DependencyStatus status :
         {DependencyStatus::UnavailableMissing, DependencyStatus::UnavailableDisabled,
          DependencyStatus::UnavailableUpdaterequired, DependencyStatus::UnavailableOther}) {
        SCOPED_TRACE(std::string(engine::ToString(status)));
        // One fixture serves all four statuses, so the counters and the log are cleared before
        // each of them.
        ResetSimulators();
        log_.sink().Clear();
        AnalyticsTestControl::SetDependencyStatus(status);
        const auto manager = SetUpManager();
        EXPECT_EQ(log_.lines(), std::vector<std::string>{
                                    SdkLine("Could not resolve all analytics dependencies: " +
                                            std::string(engine::ToString(status)))});
        Run(20000, 0.25);  // well over an hour of game time
        EXPECT_EQ(AnalyticsTestControl::tokenRequests(), 0);
        EXPECT_FALSE(AnalyticsTestControl::collectionEnabled());
        EXPECT_EQ(AnalyticsTestControl::tokenSubscribers(), 0);

        AnalyticsTestControl::SetDependencyStatus(DependencyStatus::Available);
        // A failed Init does not block a later one: the same manager checks again and completes
        // its set-up.
        manager->Init();
        Settle();
        EXPECT_TRUE(AnalyticsTestControl::collectionEnabled());
        // Thirteen frames of 0.25 s make 3.25 s. Twelve would make exactly 3 s, which is not
        // enough.
        Run(13, 0.25);
        EXPECT_EQ(AnalyticsTestControl::tokenRequests(), 1);
        Settle();
        // The manager is removed so that it cannot add requests to the counts of the next status.
        engine::DestroyImmediate(manager->gameObject());
    }
}

TEST_F(AnalyticsMgrTest, TheTokenIsRequestedOnceJustAfterThreeSecondsOfGameTime) {
    struct Case {
        double timeScale;
        double frameSeconds;
        // The count follows from 3 / (frameSeconds * timeScale). With scale 2 and frames of 0.5 s
        // each frame adds 1 s of game time, so three frames reach 3 s and the fourth makes the
        // request.
        int framesWithoutRequest;  // the next frame makes the request
    };
    const Case cases[] = {
        {1, 0.5, 6},    // exactly 3 s is not yet over 3 s
        {1, 0.25, 12},  //
        {1, 3.5, 0},    // one long frame
        {2, 0.5, 3},    // game time runs twice as fast
        {0.5, 1, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frameSeconds);
        SCOPED_TRACE(c.timeScale);
        ResetSimulators();
        engine_.SetTimeScale(1);
        // Set-up steps a frame of 0 s, so it adds nothing to the time counted for the case.
        const auto manager = SetUpManager();
        engine_.SetTimeScale(c.timeScale);
        Run(c.framesWithoutRequest, c.frameSeconds);
        EXPECT_EQ(AnalyticsTestControl::tokenRequests(), 0);
        Run(1, c.frameSeconds);
        EXPECT_EQ(AnalyticsTestControl::tokenRequests(), 1);
        // Many more frames must not repeat the request.
        Run(2000, c.frameSeconds);
        EXPECT_EQ(AnalyticsTestControl::tokenRequests(), 1);
        engine::DestroyImmediate(manager->gameObject());
    }
    engine_.SetTimeScale(1);
}

TEST_F(AnalyticsMgrTest, GameTimeBeforeSetUpDoesNotCountTowardsTheRequest) {
    const auto manager = MakeManager();
    // These 100 s pass before Init. If they counted, the request would come in the first frames
    // after set-up instead of the seventh.
    Run(10, 10);
    manager->Init();
    Settle();
    Run(6, 0.5);
    EXPECT_EQ(AnalyticsTestControl::tokenRequests(), 0);
    Run(1, 0.5);
    EXPECT_EQ(AnalyticsTestControl::tokenRequests(), 1);
}

TEST_F(AnalyticsMgrTest, APausedGameHoldsTheTokenRequestUntilTimeRunsAgain) {
    const auto manager = SetUpManager();
    Run(2, 1);
    engine_.SetTimeScale(0);
    // The frames last 5000 s in real time but add no game time at scale 0, so the count stays at
    // the 2 s reached before the pause.
    Run(5000, 1);
    EXPECT_EQ(AnalyticsTestControl::tokenRequests(), 0);
    engine_.SetTimeScale(1);
    Run(1, 1);
    EXPECT_EQ(AnalyticsTestControl::tokenRequests(), 0);  // 3 s, not over
    Run(1, 0.1);
    EXPECT_EQ(AnalyticsTestControl::tokenRequests(), 1);
}

TEST_F(AnalyticsMgrTest, TheRequestedTokenIsLoggedStoredAndAnnouncedOnce) {
    AnalyticsTestControl::SetToken("device-token-a");
    const auto manager = SetUpManager();
    EXPECT_EQ(manager->m_Token, std::nullopt);
    Run(1, 3.5);
    EXPECT_THAT(log_.lines(), Contains(SdkLine("GetTokenAsync")));
    // The request is made inside the frame, but a simulator thread answers it. The token is stored
    // and announced after this wait.
    Settle();
    EXPECT_EQ(manager->m_Token, "device-token-a");
    EXPECT_EQ(journal_.tokens, std::vector<std::string>{"device-token-a"});
    EXPECT_THAT(log_.lines(), Contains(SdkLine("GET TOKEN ASYNC device-token-a")));
    Run(100, 1);
    EXPECT_EQ(journal_.tokens.size(), 1u);
}

TEST_F(AnalyticsMgrTest, ASecondInitChecksNothingAndSubscribesNothingMore) {
    const auto manager = SetUpManager();
    manager->Init();
    Settle();
    // After a successful set-up, Init returns without asking for the dependency status again.
    EXPECT_EQ(AnalyticsTestControl::dependencyChecks(), 1);
    EXPECT_EQ(AnalyticsTestControl::tokenSubscribers(), 1);
    EXPECT_EQ(AnalyticsTestControl::messageSubscribers(), 1);
}

TEST_F(AnalyticsMgrTest, TwoInitsBeforeTheAnswerSetUpOnce) {
    const auto manager = MakeManager();
    manager->Init();
    // The second call comes while the first is still unanswered, so a flag set at the end of
    // set-up alone would not prevent two subscriptions. The single log line shows that the set-up
    // ran once.
    manager->Init();
    Settle();
    EXPECT_EQ(AnalyticsTestControl::tokenSubscribers(), 1);
    EXPECT_EQ(AnalyticsTestControl::messageSubscribers(), 1);
    EXPECT_EQ(log_.Count(SdkLine("Available")), 1u);
}

TEST_F(AnalyticsMgrTest, AManagerGoneBeforeTheAnswerSetsNothingUp) {
    const auto manager = MakeManager();
    manager->Init();
    // The answer is still to be handled when the manager goes, and the continuation must then do
    // nothing, not even log the status.
    engine::DestroyImmediate(manager->gameObject());
    Settle();
    EXPECT_FALSE(AnalyticsTestControl::collectionEnabled());
    EXPECT_EQ(AnalyticsTestControl::tokenSubscribers(), 0);
    EXPECT_THAT(log_.lines(), IsEmpty());
}

}  // namespace
