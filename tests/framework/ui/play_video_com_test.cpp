/*
 * These tests follow an intro video object from its creation in a scene to its own removal. On the
 * first run it stores a flag, leaves the scene so that it outlives a scene change, hides the login
 * background once the video is prepared, and goes away when the video's length has passed. If the
 * flag is already stored it goes in its first frame, and if the video never prepares it gives up
 * after ten seconds.
 */
#include <gtest/gtest.h>

#include "framework/ui/PlayVideoCom.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/settings.h"
#include "platform/template.h"
#include "support/content_device.h"
#include "support/step_until.h"

namespace {

using engine::Ref;

class PlayVideoComTest : public ::testing::Test {
  protected:
    // The login background and the video object, as a scene carries them.
    Ref<PlayVideoCom> Create() {
        // The ids let the component's fields refer to objects elsewhere in the template: the
        // player beside it and the background next to its parent.
        engine::Template scene("intro", nlohmann::json::parse(R"({"name": "Root", "children": [
            {"name": "LoginBG", "id": "bg"},
            {"name": "Video", "components": [
                {"type": "VideoPlayer", "id": "player"},
                {"type": "PlayVideoCom", "fields": {"videoPlayer": {"ref": "player"},
                                                    "LoginBG": {"ref": "bg"}}}]}]})"));
        engine::Instantiate(scene);
        background = engine::GameObject::Find("Root/LoginBG");
        // The video object may have left its parent to outlive the scene.
        return engine::FindObjectOfType<PlayVideoCom>();
    }

    engine::Engine engine;
    engine::ScopedLogCapture log;
    Ref<engine::GameObject> background;
};

TEST_F(PlayVideoComTest, OnlyTheVideoObjectOutlivesTheSceneAndNothingStaysAfterIt) {
    test_support::ContentDevice device(engine::PlatformKind::Linux);
    auto com = Create();
    auto root = engine::GameObject::Find("Root");
    ASSERT_TRUE(root);
    engine.ReplaceLoadedScenes("next");
    EXPECT_TRUE(com);
    EXPECT_FALSE(root);
    EXPECT_FALSE(background);
    EXPECT_TRUE(com->videoPlayer);  // it sits on the video object

    // 101 steps of 0.1 s make 10.1 s, just past the ten second limit for a video that does not
    // prepare.
    for (int i = 0; i < 101; ++i) {
        engine.Step(0.1);
    }
    EXPECT_FALSE(com);
    EXPECT_EQ(engine.dontDestroyOnLoadScene().rootCount(), 0u);
}

TEST_F(PlayVideoComTest, TheFirstRunPlaysTheVideoForItsLength) {
    test_support::ContentDevice device;
    auto com = Create();
    ASSERT_TRUE(com);
    // Checked before any frame has run: the flag does not wait for the video to finish, so a run
    // broken off early still counts as the first.
    EXPECT_EQ(engine::Settings::GetString("Guide_PlayVideo"), "true");  // stored at once
    EXPECT_NE(com->videoPlayer->url.find("!/assets/Video/startani.mp4"), std::string::npos);
    ASSERT_TRUE(test_support::StepUntil(engine, [&] { return com->videoPlayer->isPrepared(); }));
    EXPECT_FALSE(background->activeSelf());
    EXPECT_NEAR(com->m_VideoLength, 1.95f, 0.06f);

    // With the time scale at 0 a scaled countdown would stand still. The length is about 1.95 s,
    // so the object is there after 1 s and gone after 2 s.
    engine.SetTimeScale(0);  // the countdown is unscaled
    engine.Step(1.0);
    EXPECT_TRUE(com);
    engine.Step(1.0);
    EXPECT_FALSE(com);
}

TEST_F(PlayVideoComTest, ALaterRunRemovesTheObjectInItsFirstFrame) {
    test_support::ContentDevice device;
    // Has to be set before the object is created, since that is when the first run is told from a
    // later one.
    engine::Settings::SetString("Guide_PlayVideo", "true");
    auto com = Create();
    engine.Step(0.016);
    EXPECT_FALSE(com);
    EXPECT_TRUE(background->activeSelf());
}

TEST_F(PlayVideoComTest, AVideoThatNeverPreparesEndsAfterTenSeconds) {
    test_support::ContentDevice device(engine::PlatformKind::Linux);  // no package folder there
    auto com = Create();
    // 9.9 s have passed after the loop, still under the limit; the next step makes it 10.1 s. The
    // background was never hidden, as that waits for a prepared video.
    for (int i = 0; i < 99; ++i) {
        engine.Step(0.1);
    }
    EXPECT_TRUE(com);
    engine.Step(0.2);
    EXPECT_FALSE(com);
    EXPECT_TRUE(background->activeSelf());
}

TEST_F(PlayVideoComTest, AZeroLengthRunsNineSecondsFromPrepared) {
    test_support::ContentDevice device(engine::PlatformKind::Linux);
    auto com = Create();
    engine::VideoPlayer& lengthless = *com->videoPlayer;  // reports length 0 before a probe
    // The handler is called directly, because on this platform the player does not get that far by
    // itself.
    com->M_VideoPlayer_prepareCompleted(lengthless);
    EXPECT_FLOAT_EQ(com->m_VideoLength, 9.0f);
    EXPECT_FALSE(background->activeSelf());
}

}  // namespace
