#include <gtest/gtest.h>

#include "platform/engine.h"
#include "platform/log.h"
#include "platform/video.h"
#include "support/content_fixture.h"
#include "support/step_until.h"
#include "support/temp_dir.h"

namespace {

using engine::VideoPlayer;

TEST(VideoTest, PreparedIsReportedOnTheMainThreadWithTheProbedLength) {
    engine::Engine engine;
    test_support::TempDir temp;
    auto built = test_support::BuildFixtureContent(temp.path());
    auto player = engine::GameObject::Create("video")->AddComponent<VideoPlayer>();
    player->url = "jar:file://" + built.package.string() + "!/assets/Video/startani.mp4";
    double reported = -1;
    player->AddPrepareCompleted([&](VideoPlayer& source) { reported = source.length(); });
    player->AddErrorReceived(
        [](VideoPlayer&, const std::string& message) { ADD_FAILURE() << message; });
    player->Play();
    ASSERT_TRUE(test_support::StepUntil(engine, [&] { return player->isPrepared(); }));
    EXPECT_NEAR(reported, 1.95, 0.06);  // 20 frames at 10 per second
    EXPECT_TRUE(player->isPlaying());
    for (int i = 0; i < 25; ++i) {
        engine.Step(0.1);
    }
    EXPECT_FALSE(player->isPlaying());  // ran its length
}

TEST(VideoTest, AnUnreadableSourceReportsAnErrorAndNeverPrepares) {
    engine::Engine engine;
    test_support::TempDir temp;
    engine::ScopedLogCapture capture;
    for (const auto& url :
         {(temp / "absent.mp4").string(), temp.Write("text.mp4", "not a video").string()}) {
        auto player = engine::GameObject::Create("video")->AddComponent<VideoPlayer>();
        player->url = url;
        std::string error;
        player->AddErrorReceived(
            [&](VideoPlayer&, const std::string& message) { error = message; });
        player->Prepare();
        test_support::StepUntil(engine, [&] { return !error.empty(); });
        EXPECT_FALSE(error.empty()) << url;
        EXPECT_FALSE(player->isPrepared());
    }
    EXPECT_TRUE(capture.Contains("VideoPlayer cannot play"));
}

}  // namespace
