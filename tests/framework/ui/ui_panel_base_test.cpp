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

namespace {

// Notes the panel events in the panels' journal, so that they fall in order with the hooks.
class PanelHookOrderTest : public test_support::UiPanelTest {
  protected:
    PanelHookOrderTest() {
        UIDispatcher::Instance().AddEventListener(UIPanelBase::UIPanelShow, shown);
        UIDispatcher::Instance().AddEventListener(UIPanelBase::UIPanelClose, closed);
    }
    ~PanelHookOrderTest() override {
        UIDispatcher::Instance().RemoveEventListener(UIPanelBase::UIPanelShow, shown);
        UIDispatcher::Instance().RemoveEventListener(UIPanelBase::UIPanelClose, closed);
    }
    // The journal since the last call.
    std::vector<std::string> Take() { return std::exchange(RecordingPanel::journal, {}); }

    UIDispatcher::Handler shown = UIDispatcher::Handler::FromCallable([](std::any name) {
        RecordingPanel::journal.push_back(std::any_cast<std::string>(name) + " Activated");
    });
    UIDispatcher::Handler closed = UIDispatcher::Handler::FromCallable([](std::any name) {
        RecordingPanel::journal.push_back(std::any_cast<std::string>(name) + " Closed");
    });
};

}  // namespace

TEST_F(PanelHookOrderTest, HooksOfAFirstShowAShowAHideAndAClose) {
    using Journal = std::vector<std::string>;
    RecordingPanel& shop = Show("Shop");
    EXPECT_EQ(Take(), (Journal{"Shop Activated", "Shop RegisterEvent"}));
    Frames(1);
    EXPECT_EQ(Take(), Journal{"Shop Start"});  // the first frame, once in the panel's life

    RecordingPanel& bag = Show("Bag");  // covers the shop
    Frames(1);
    EXPECT_EQ(Take(), (Journal{"Bag Activated", "Bag RegisterEvent", "Shop ViewOut", "Bag Start"}));

    bag.Close();  // a hide: filed for reuse, the panel below uncovered
    EXPECT_EQ(Take(), (Journal{"Shop ViewGoBack Bag", "Bag RemoveEvent", "Bag Closed"}));

    EXPECT_EQ(&Show("Bag"), &bag);  // a show of the hidden instance: no second Start
    Frames(1);
    EXPECT_EQ(Take(), (Journal{"Bag Activated", "Bag RegisterEvent", "Shop ViewOut"}));

    bag.Close();
    Take();
    engine::DestroyImmediate(bag.gameObject());  // a close for good, as the sweep does it
    EXPECT_EQ(Take(), (Journal{"Bag RemoveEvent", "Bag Destroyed"}));
    EXPECT_TRUE(shop.isActiveAndEnabled());
}

TEST_F(PanelHookOrderTest, ARoutineStartedInRegisterEventRunsAfterEveryShow) {
    int ticks = 0;
    RecordingPanel::onRegisterEvent = [&](RecordingPanel& panel) {
        EXPECT_TRUE(panel.isActiveAndEnabled()) << "switched on before RegisterEvent";
        panel.StartCoroutine([](int& count) -> engine::Routine {
            for (;;) {
                ++count;
                co_await engine::NextFrame{};
            }
        }(ticks));
    };
    for (const bool fresh : {true, false}) {
        RecordingPanel& panel = Show("Shop");
        const int before = ticks;
        Frames(3);
        EXPECT_GE(ticks - before, 3) << (fresh ? "first show" : "show of a hidden panel");
        panel.Close();
        const int stopped = ticks;
        Frames(3);
        EXPECT_EQ(ticks, stopped) << "the routine stops while the panel is hidden";
    }
}
