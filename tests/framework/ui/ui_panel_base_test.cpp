#include <gtest/gtest.h>

#include "framework/assets/SoundMgr.h"
#include "platform/log.h"
#include "support/ui_panel_fixture.h"

namespace {

using engine::Ref;
using test_support::RecordingPanel;

class UIPanelBaseTest : public test_support::UiPanelTest {};

TEST_F(UIPanelBaseTest, ClicksWaitForTheShowTime) {
    struct Case {
        double timeScale;
        int framesBeforeTap;  // of 20 ms
        bool delivered;
    };
    for (const Case& c : {Case{1, 9, false}, Case{1, 19, true}, Case{0, 0, true}}) {
        engine.SetTimeScale(c.timeScale);
        RecordingPanel& panel = Show("Bag");  // the same instance every time after the first
        panel.clicks = panel.indexClicks = 0;
        EXPECT_EQ(panel.m_Showing, c.timeScale != 0);
        Frames(c.framesBeforeTap);
        events.Tap("BagButton");
        Frames(1);  // the tap lands 0.2 s or 0.4 s after the panel became active
        EXPECT_EQ(panel.clicks, c.delivered ? 1 : 0) << c.timeScale << " " << c.framesBeforeTap;
        EXPECT_EQ(panel.indexClicks, c.delivered ? 7 : 0);  // with the index given at wiring
        Frames(20);
        panel.Close();
    }
}

TEST_F(UIPanelBaseTest, ClosingDuringTheShowTimeKeepsClicksOffUntilTheNextShow) {
    std::vector<std::string> shown;
    UIDispatcher::Handler listener = UIDispatcher::Handler::FromCallable(
        [&](std::any name) { shown.push_back(std::any_cast<std::string>(name)); });
    UIDispatcher::Instance().AddEventListener(UIPanelBase::UIPanelShow, listener);
    RecordingPanel& panel = Show("Shop");
    Frames(5);
    panel.Close();
    Frames(30);
    EXPECT_TRUE(panel.m_Showing);  // its routine stopped with the panel
    EXPECT_EQ(&Show("Shop"), &panel);
    Frames(19);
    events.Tap("ShopButton");
    Frames(1);
    EXPECT_EQ(panel.clicks, 1);
    UIDispatcher::Instance().RemoveEventListener(UIPanelBase::UIPanelShow, listener);
    EXPECT_EQ(shown, (std::vector<std::string>{"Shop", "Shop"}));
}

TEST_F(UIPanelBaseTest, ThePressAnimationScalesDownAndBackOnRealTime) {
    RecordingPanel& panel = Show("Tip");
    engine.SetTimeScale(0);  // the animation plays in a pause
    engine::Transform& button = panel.m_Button->transform();
    int actions = 0;
    panel.ClickScaleAni(button, [&] { ++actions; });
    panel.ClickScaleAni(panel.transform(), [&] { actions += 10; });  // dropped, action and all
    EXPECT_TRUE(panel.m_ClickAni);
    engine.Step(0.05);
    EXPECT_NEAR(button.localScale().x, 0.8f, 1e-4f);
    EXPECT_EQ(panel.transform().localScale().x, 1.0f);
    engine.Step(0.05);
    EXPECT_NEAR(button.localScale().x, 1.0f, 1e-4f);
    EXPECT_EQ(actions, 1);
    EXPECT_FALSE(panel.m_ClickAni);

    // A close clears the flag of an animation still running.
    panel.ClickScaleAni(button, nullptr);
    panel.Close();
    EXPECT_FALSE(panel.m_ClickAni);
}

TEST_F(UIPanelBaseTest, AHideAnimationKeepsThePanelOpenUntilItCloses) {
    RecordingPanel& panel = Show("Tip");
    Ref<engine::GameObject> showAni = engine::GameObject::Find("UIRoot/UI0/Tip/ShowAni");
    ASSERT_TRUE(showAni);
    mgr().CloseUI("Tip", true);
    EXPECT_FALSE(panel.SHOW_ANI->gameObject().activeSelf());
    EXPECT_TRUE(panel.HIDE_ANI->gameObject().activeSelf());
    EXPECT_EQ(mgr().CurrentUI().get(), &panel);

    mgr().CloseUI("Tip", false);  // at once, without the animation
    EXPECT_FALSE(mgr().CurrentUI());
    EXPECT_EQ(panel.transform().parent(), mgr().UIHide());
}

TEST_F(UIPanelBaseTest, TheClickSoundIsTheCommonOneUnlessNamed) {
    RecordingPanel& panel = Show("Shop");
    auto& clips = SoundMgr::Instance()->m_SoundAudioClipDic;
    panel.PlayButtonAudio();
    ASSERT_TRUE(clips.contains("uibuttonclick"));
    EXPECT_TRUE(clips.at("uibuttonclick"));

    engine::ScopedLogCapture log;
    panel.PlayButtonAudio("");  // an empty name is passed on, not replaced
    EXPECT_TRUE(clips.contains(""));
    EXPECT_TRUE(log.Contains("路径存在错误"));
}

}  // namespace
