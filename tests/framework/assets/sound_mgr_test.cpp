/*
 * Checks the sound manager's two sides: effects, played on a growing set of channels, and music,
 * played on one looping source. Each side has its own switch, which decides whether a request
 * plays and whether pausing everything reaches it. Clip lengths and play positions advance only
 * when the test steps the engine.
 */
#include <gtest/gtest.h>

#include "framework/assets/AssetMgr.h"
#include "framework/assets/SoundMgr.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/settings.h"
#include "support/content_device.h"

namespace {

// The manager is fetched on each call and not held as a field, so it is first asked for when the
// engine and the device are in place.
class SoundMgrTest : public ::testing::Test {
  protected:
    SoundMgr& Mgr() { return *SoundMgr::Instance(); }
    std::size_t Channels() { return Mgr().m_SoundAudioSourcePool.size(); }

    engine::Engine engine;
    test_support::ContentDevice device;
    engine::ScopedLogCapture log;
};

TEST_F(SoundMgrTest, EffectsTakeTheFirstIdleChannelAndGrowWhenAllAreBusy) {
    SoundMgr& mgr = Mgr();
    EXPECT_EQ(Channels(), 2u);
    EXPECT_TRUE(mgr.m_MusicAudioCSource->loop);
    EXPECT_FLOAT_EQ(mgr.BGMVolume(), 0.75f);
    EXPECT_EQ(mgr.m_SoundAudioSourcePool[0]->gameObject().name(), "Sound_");

    for (int i = 0; i < 3; ++i) {
        // Two channels exist at the start; the third request finds both busy and adds one.
        SoundMgr::PlayAudio("click", 0.5f, "wav");
    }
    EXPECT_EQ(Channels(), 3u);
    for (const auto& channel : mgr.m_SoundAudioSourcePool) {
        EXPECT_TRUE(channel->isPlaying());
    }
    EXPECT_EQ(AssetMgr::Instance()->m_AssetDic.at("click"), 1);  // loaded once
    engine.Step(0.3);                                            // the 0.25 s clip has run out
    SoundMgr::PlayAudio("click", 1.0f, "wav");
    EXPECT_EQ(Channels(), 3u);

    // Switching effects off does not cut what is playing; it only makes later requests do nothing,
    // as the idle channel shows after the next one.
    SoundMgr::Sound(false);
    EXPECT_TRUE(mgr.m_SoundAudioSourcePool[0]->isPlaying());  // goes on
    engine.Step(0.3);
    SoundMgr::PlayAudio("click", 1.0f, "wav");
    EXPECT_FALSE(mgr.m_SoundAudioSourcePool[0]->isPlaying());
}

TEST_F(SoundMgrTest, AMissingEffectIsLoggedEveryTimeButLoadedOnce) {
    SoundMgr::PlayAudio("ghost", 1.0f, "wav");
    SoundMgr::PlayAudio("ghost", 1.0f, "wav");
    EXPECT_EQ(log.Count("ghost路径存在错误"), 2u);
    // The failed load is remembered, so the second request logs again without loading: the count
    // stays 1.
    EXPECT_EQ(AssetMgr::Instance()->m_AssetDic.at("ghost"), 1);
}

TEST_F(SoundMgrTest, MusicSwitchesAndTheCurrentName) {
    SoundMgr& mgr = Mgr();
    SoundMgr::Music(false);
    // With music off only the name is recorded. The volume 0.3 is lost, and switching music on
    // later starts at 1.
    SoundMgr::PlayBGM("bgm", 0.3f, "wav");
    EXPECT_EQ(mgr.m_CurBgmName, "bgm");
    EXPECT_FALSE(SoundMgr::IsBGMPlaying());
    SoundMgr::Music(true);  // no clip yet: plays the recorded name at volume 1
    EXPECT_TRUE(SoundMgr::IsBGMPlaying());
    EXPECT_FLOAT_EQ(mgr.BGMVolume(), 1.0f);

    // A name with its extension counts as the same clip, so the volume 0.2 is not applied either.
    SoundMgr::PlayBGM("bgm.wav", 0.2f, "wav");  // same clip: nothing changes
    EXPECT_FLOAT_EQ(mgr.BGMVolume(), 1.0f);

    engine.Step(0.5);
    EXPECT_NEAR(mgr.m_MusicAudioCSource->time(), 0.5, 1e-9);
    SoundMgr::Music(true);  // restarts from the beginning
    EXPECT_NEAR(mgr.m_MusicAudioCSource->time(), 0.0, 1e-9);

    // The log is written and the earlier clip plays on, so a wrong name does not leave silence.
    SoundMgr::PlayBGM("missing", 0.4f, "wav");
    EXPECT_TRUE(log.Contains("路径存在错误"));
    EXPECT_EQ(mgr.m_MusicAudioCSource->clip->name(), "bgm");  // the previous clip again
    EXPECT_TRUE(SoundMgr::IsBGMPlaying());
    SoundMgr::StopBGM();
    EXPECT_FALSE(SoundMgr::IsBGMPlaying());
}

TEST_F(SoundMgrTest, PausingAllFollowsTheSwitches) {
    SoundMgr& mgr = Mgr();
    SoundMgr::PlayBGM("bgm", 1.0f, "wav");
    SoundMgr::PlayAudio("click", 1.0f, "wav");
    SoundMgr::Sound(false);
    SoundMgr::IsPauseAllAudio(true);
    EXPECT_FALSE(SoundMgr::IsBGMPlaying());
    EXPECT_TRUE(mgr.m_SoundAudioSourcePool[0]->isPlaying());  // effects off: not paused

    // With effects on again, the same pause call now reaches the channel that was passed over
    // before.
    SoundMgr::Sound(true);
    SoundMgr::IsPauseAllAudio(true);
    EXPECT_FALSE(mgr.m_SoundAudioSourcePool[0]->isPlaying());
    SoundMgr::IsPauseAllAudio(false);
    EXPECT_TRUE(SoundMgr::IsBGMPlaying());
    EXPECT_TRUE(mgr.m_SoundAudioSourcePool[0]->isPlaying());

    SoundMgr::Music(false);
    // Resuming obeys the switch as well: with music off it does not start the music.
    SoundMgr::IsPauseAllAudio(false);
    EXPECT_FALSE(SoundMgr::IsBGMPlaying());  // left as it was
}

TEST(SoundMgrSettingsTest, SwitchesStartFromTheStoredSettings) {
    engine::Engine engine;
    test_support::ContentDevice device;
    // Stored before the first call to SoundMgr, so that both switches already start from these
    // values.
    engine::Settings::SetString("SetModelMusic", "false");
    engine::Settings::SetString("SetModelSound", "yes");  // only "true" reads as true
    EXPECT_FALSE(SoundMgr::Music());
    EXPECT_FALSE(SoundMgr::Sound());
}

}  // namespace
