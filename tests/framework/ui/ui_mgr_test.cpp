/*
 * Checks how UIMgr opens, stacks, hides, reuses and destroys panels. Most cases open panels
 * through the fixture's Show, step frames, and read the manager's stack and hide lists, the
 * panels' shared journal and the captured log. A closed panel normally goes to a hide list, where
 * a later show of the same name picks it up again or a timed sweep destroys it and releases its
 * bundle. The last cases start without a UI root, to settle which manager becomes the instance.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/log.h"
#include "support/ui_panel_fixture.h"

namespace {

using engine::Ref;
using test_support::RecordingPanel;

class UIMgrTest : public test_support::UiPanelTest {
  protected:
    // Compares whole entries, so "Shop Back" does not count "Shop ViewGoBack Bag".
    std::size_t Notes(const std::string& note) const {
        return static_cast<std::size_t>(std::ranges::count(RecordingPanel::journal, note));
    }
    // Passing true includes inactive objects, so panels hidden under the root count too; one at
    // the top level of the scene does not.
    std::size_t LivePanels() const {
        return uiRoot->GetComponentsInChildren<RecordingPanel>(true).size();
    }
};

TEST_F(UIMgrTest, TheRootTemplateGivesEightContainersWithTheHiddenOneOff) {
    ASSERT_TRUE(mgr().m_MainCanvas);
    EXPECT_EQ(engine::Screen::sleepTimeout(), engine::SleepTimeout::NeverSleep);
    // The last two rows are values without a named layer: both fall back to UI0 instead of giving
    // null.
    const std::pair<UI_LAYOT, const char*> layers[] = {
        {UI_LAYOT::Touch, "Touch"}, {UI_LAYOT::UI0, "UI0"}, {UI_LAYOT::UI1, "UI1"},
        {UI_LAYOT::UI2, "UI2"},     {UI_LAYOT::UI3, "UI3"}, {UI_LAYOT::UI4, "UI4"},
        {UI_LAYOT::TIP, "Tip"},     {UI_LAYOT{7}, "UI0"},   {UI_LAYOT{-1}, "UI0"}};
    for (const auto& [layer, container] : layers) {
        engine::Transform* found = UIMgr::GetUIContainerPoint(0, layer, nullptr);
        ASSERT_NE(found, nullptr) << container;
        EXPECT_EQ(found->gameObject().name(), container);
        EXPECT_EQ(found->parent(), &uiRoot->transform());
    }
    EXPECT_FALSE(mgr().UIHide()->gameObject().activeSelf());

    Show("Tip", UI_LAYOT{7});
    EXPECT_EQ(engine::GameObject::Find("UIRoot/UI0/Tip")->name(), "Tip");

    engine::ScopedLogCapture log;
    RecordingPanel& loose = Show("Bag", UI_LAYOT::UI2);
    EXPECT_TRUE(loose.transform().IsChildOf(*mgr().m_UI2));
    // With 1 instead of 0 as the first argument the lookup gives null, even though a transform is
    // passed in. ShowUI with 3 below still returns an active panel, only without a parent.
    EXPECT_EQ(UIMgr::GetUIContainerPoint(1, UI_LAYOT::UI2, mgr().m_UI3.get()), nullptr);
    EXPECT_TRUE(log.Contains("设置另一个画布"));
    RecordingPanel& top = dynamic_cast<RecordingPanel&>(*mgr().ShowUI("Shop", UI_LAYOT::UI1, 3));
    EXPECT_EQ(top.transform().parent(), nullptr);  // at the top level of the scene
    EXPECT_TRUE(top.gameObject().activeInHierarchy());
}

TEST_F(UIMgrTest, TheScalerFollowsTheScreensAspect) {
    struct Case {
        int width, height;
        bool landscape;
        bool wider;
    };
    // In landscape 2400 / 1080 is 2.22 and counts as wider, while 1920 / 1080, exactly 16:9, does
    // not. In portrait 1080 / 2400 is 0.45 and does not, while 1080 / 1800 is 0.6 and does. Wider
    // screens match the height (1), the others the width (0).
    for (const Case& c : {Case{2400, 1080, true, true}, Case{1920, 1080, true, false},
                          Case{1080, 2400, false, false}, Case{1080, 1800, false, true}}) {
        events.SetScreenSize(c.width, c.height);
        UIMgr::SetUICanvasScale(mgr().m_MainCanvas, c.landscape);
        EXPECT_EQ(UIMgr::Width, c.wider) << c.width << "x" << c.height;
        EXPECT_EQ(mgr().GetComponent<engine::CanvasScaler>()->matchWidthOrHeight(),
                  c.wider ? 1.0f : 0.0f);
    }
    engine::ScopedLogCapture log;
    UIMgr::SetUICanvasScale({}, true);  // nothing to fit: said, not a crash
    EXPECT_TRUE(log.Contains("no CanvasScaler"));
}

TEST_F(UIMgrTest, ClosedPanelsAreReusedInTheOrderTheyClosedWithoutLoading) {
    RecordingPanel& first = Show("Shop");
    RecordingPanel& second = Show("Shop");  // a second instance, stacked over the first
    EXPECT_NE(&first, &second);
    EXPECT_EQ(mgr().m_UIStack.size(), 2u);
    // Start runs on a panel's first frame. Without this step it would still be pending when the
    // notes are counted below, and the frame after the reuse would add one.
    Frames(1);
    first.Close();
    second.Close();
    EXPECT_EQ(first.transform().parent(), mgr().UIHide());
    EXPECT_FALSE(first.gameObject().activeInHierarchy());

    // The asset and bundle tables are keyed by the panel's name in lower case.
    const int loads = AssetMgr::Instance()->m_AssetDic.at("shop");
    const std::size_t starts = Notes("Shop Start");
    RecordingPanel& reused = Show("Shop", UI_LAYOT::UI3);
    EXPECT_EQ(&reused, &first);
    EXPECT_EQ(AssetMgr::Instance()->m_AssetDic.at("shop"), loads);  // no load, no instance
    EXPECT_EQ(LivePanels(), 2u);
    EXPECT_TRUE(reused.gameObject().activeInHierarchy());
    EXPECT_TRUE(reused.transform().IsChildOf(*mgr().m_UI3));
    EXPECT_EQ(reused.transform().localScale(), engine::Vector3(1, 1, 1));
    Frames(1);
    EXPECT_EQ(Notes("Shop Start"), starts);  // buttons are not wired again
    // The hide list has one entry per panel name, each with its own queue of instances. Taking the
    // first Shop from the front leaves the second as the next to be reused.
    ASSERT_EQ(mgr().m_HideUIPanel.size(), 1u);
    EXPECT_EQ(mgr().m_HideUIPanel[0].second.front().get(), &second);
}

TEST_F(UIMgrTest, TheStackTheCurrentPanelAndTheCallsOnCoveredPanels) {
    RecordingPanel& shop = Show("Shop");
    RecordingPanel& bag = Show("Bag");
    EXPECT_EQ(bag.LastUI.get(), &shop);
    EXPECT_EQ(mgr().CurrentUI().get(), &bag);
    EXPECT_EQ(Notes("Shop ViewOut"), 1u);
    EXPECT_EQ(UIMgr::GetUIPanelBase("Shop").get(), &shop);
    EXPECT_FALSE(UIMgr::GetUIPanelBase("Tip"));

    mgr().CloseUI("Shop", false);  // not the current panel's name
    EXPECT_EQ(mgr().m_UIStack.size(), 2u);

    // Closing the panel below pops the top whatever its name.
    std::string currentAtClose;
    // The handler runs inside Close, so it records which panel is current at the moment the event
    // goes out, after the stack has been popped.
    UIDispatcher::Handler listener = UIDispatcher::Handler::FromCallable([&](std::any name) {
        currentAtClose = std::any_cast<std::string>(name) + " over " +
                         (mgr().CurrentUI() ? mgr().CurrentUI()->UIPanelName() : "none");
    });
    UIDispatcher::Instance().AddEventListener(UIPanelBase::UIPanelClose, listener);
    // The stack is Shop, Bag. This pops Bag and makes its LastUI, Shop, the current panel, so the
    // panel just closed remains both current and the only stack entry.
    shop.Close();
    // The handler holds a reference to a local string, so it must be off the dispatcher before the
    // test returns.
    UIDispatcher::Instance().RemoveEventListener(UIPanelBase::UIPanelClose, listener);
    EXPECT_EQ(currentAtClose, "Shop over Shop");  // the popped Bag's LastUI
    EXPECT_EQ(mgr().m_UIStack.size(), 1u);
    EXPECT_EQ(mgr().m_UIStack.back().get(), &shop);

    mgr().CloseUI("Shop", true);  // no hide animation: closes at once
    EXPECT_TRUE(mgr().m_UIStack.empty());
    EXPECT_FALSE(mgr().CurrentUI());  // the LastUI of the first panel
    mgr().RemoveView("Shop");         // an empty stack is left alone

    engine::ScopedLogCapture log;
    mgr().CloseUI("Shop", true);
    EXPECT_TRUE(log.Contains("CurrentUI   null"));
}

TEST_F(UIMgrTest, UncoveringAPanelHandsItTheBackKey) {
    RecordingPanel& shop = Show("Shop");
    RecordingPanel& bag = Show("Bag");
    events.PressKey(engine::KeyCode::Escape);
    Frames(2);
    EXPECT_EQ(Notes("Bag Back"), 1u);
    bag.Close();
    // The uncovered panel is told the name of the panel that closed above it.
    EXPECT_EQ(Notes("Shop ViewGoBack Bag"), 1u);
    events.PressKey(engine::KeyCode::Escape);
    Frames(2);
    EXPECT_EQ(Notes("Shop Back"), 1u);

    UIMgr::CanCallPhoneBack = false;
    events.PressKey(engine::KeyCode::Escape);
    Frames(2);
    EXPECT_EQ(Notes("Shop Back"), 1u);
    // The flag is static and outlives the panels; the last check below needs the key to work
    // again.
    UIMgr::CanCallPhoneBack = true;

    shop.Close();  // the last one: its back action stays
    events.PressKey(engine::KeyCode::Escape);
    Frames(2);
    EXPECT_EQ(Notes("Shop Back"), 2u);
}

TEST_F(UIMgrTest, BadTemplatesGiveNoPanelAndALogLine) {
    for (const char* name : {"Nope", "Plain", "Broken"}) {
        // A fresh capture for each name, so that a line logged for an earlier one cannot satisfy
        // the check.
        engine::ScopedLogCapture log;
        EXPECT_FALSE(mgr().ShowUI(name, UI_LAYOT::UI0, 0));
        EXPECT_TRUE(log.Contains(std::string(" no ui:") + name)) << name;
        EXPECT_TRUE(mgr().m_UIStack.empty());
        EXPECT_FALSE(mgr().CurrentUI());
    }
    // Gives a delayed destruction a frame to finish before the children are counted.
    Frames(1);
    EXPECT_EQ(mgr().m_UI0->childCount(), 0u);  // nothing half-made is left
}

TEST_F(UIMgrTest, TheSweepCountsFromTheLastOpening) {
    // Kept open 10 s, then closed: gone at the first sweep after the close.
    RecordingPanel& shop = Show("Shop");
    Frames(500);
    shop.Close();
    // The Ref turns false once the panel is destroyed, while the plain reference would dangle. It
    // must be taken while the panel is still alive.
    const Ref<RecordingPanel> closed(&shop);
    const double closedAt = engine::Time::time();
    ASSERT_TRUE(FramesUntil([&] { return !closed; }));
    // The panel is already 10 s past its opening, beyond the 5 s limit, so it waits for at most
    // one sweep interval of about 2 s, plus 0.1 s of slack.
    EXPECT_LE(engine::Time::time() - closedAt, 2.1);
    EXPECT_EQ(Notes("Shop RemoveEvent"), 2u);  // at the close and at the destruction
    EXPECT_EQ(Notes("Shop Destroyed"), 1u);
    EXPECT_FALSE(AssetMgr::Instance()->m_AssetBundleDic.contains("shop"));

    // Closed 1 s after opening: gone at the first sweep more than 5 s after the opening.
    RecordingPanel& bag = Show("Bag");
    const double openedAt = engine::Time::time();
    Frames(50);
    bag.Close();
    const Ref<RecordingPanel> hidden(&bag);
    ASSERT_TRUE(FramesUntil([&] { return !hidden; }));
    const double age = engine::Time::time() - openedAt;
    EXPECT_GT(age, 5.0);
    // At worst the age passes 5 s just after a sweep and the next comes 2 s later: 5 + 2, plus 0.1
    // s of slack.
    EXPECT_LE(age, 7.1);
}

TEST_F(UIMgrTest, OneBundleIsReleasedPerSweep) {
    RecordingPanel& shop = Show("Shop");
    RecordingPanel& bag = Show("Bag");
    // Bag closes first, so its entry is at the front of the hide list and is the one the first
    // sweep takes.
    bag.Close();
    shop.Close();
    ASSERT_EQ(mgr().m_HideUIPanel.front().first, "Bag");
    const Ref<RecordingPanel> shopRef(&shop), bagRef(&bag);
    // Every age exceeds a limit of -1, so only the rule of one release per sweep can keep Shop
    // alive after Bag is gone.
    mgr().m_UnLoadTime = -1;  // both due at once
    ASSERT_TRUE(FramesUntil([&] { return !bagRef; }));
    EXPECT_TRUE(shopRef);
    EXPECT_FALSE(AssetMgr::Instance()->m_AssetBundleDic.contains("bag"));
    EXPECT_TRUE(AssetMgr::Instance()->m_AssetBundleDic.contains("shop"));
    const double firstSweep = engine::Time::time();
    ASSERT_TRUE(FramesUntil([&] { return !shopRef; }));
    EXPECT_GT(engine::Time::time() - firstSweep, 1.9);  // the next sweep
    EXPECT_EQ(mgr().m_HideUIPanel.size(), 2u);          // emptied lists stay
}

TEST_F(UIMgrTest, QueuedRequestsShowOneAfterAnother) {
    // The number travels inside the request and comes back in the panel's shown value, which tells
    // two requests for the same panel apart.
    auto request = [](std::string name, int arg) {
        UIDispatcher::Instance().Dispatch(UIDispatcher::Const_AddUIPanelEvent,
                                          UIMgrPanelEvent{std::move(name), arg});
    };
    engine::ScopedLogCapture log;
    // Dispatching only queues the request: nothing is opened until ShowUIPanelEvent is called.
    request("Nope", 0);
    request("Shop", 1);
    EXPECT_TRUE(log.Contains("UIPanelName: Nope"));
    EXPECT_EQ(mgr().ShowViewCount(), 2u);
    EXPECT_TRUE(mgr().IsShowViewName("Shop"));
    EXPECT_FALSE(mgr().IsShowViewName("Bag"));
    mgr().ShowUIPanelEvent();  // cannot be shown: stays first
    EXPECT_EQ(mgr().ShowViewCount(), 2u);
    // A request that cannot be shown blocks those behind it, so it is taken out by hand.
    mgr().ShowViewName.pop_front();

    request("Shop", 2);
    request("Bag", 3);
    // The queue is Shop 1, Shop 2, Bag 3. This shows Shop 1, the first close shows Shop 2, and the
    // second close has no action left to run, so Bag 3 stays queued.
    mgr().ShowUIPanelEvent();
    auto& first = dynamic_cast<RecordingPanel&>(*mgr().CurrentUI());
    EXPECT_EQ(std::any_cast<int>(first.shown), 1);
    first.Close();  // shows the second Shop request on the same instance
    EXPECT_EQ(mgr().CurrentUI().get(), &first);
    EXPECT_EQ(std::any_cast<int>(first.shown), 2);
    EXPECT_FALSE(first.OnCloseAction);  // cleared by the close that ran it
    first.Close();
    EXPECT_EQ(mgr().ShowViewCount(), 1u);  // the chain stopped before Bag
    EXPECT_TRUE(mgr().m_UIStack.empty());

    // Called on the closed panel, this takes the next request from the queue and so restarts the
    // stopped chain.
    first.ShowUIMgrEvenPanel();
    EXPECT_EQ(mgr().CurrentUI()->UIPanelName(), "Bag");
    EXPECT_EQ(mgr().ShowViewCount(), 0u);
}

TEST_F(UIMgrTest, ClosingEverything) {
    Show("Shop");
    // Closed at once, so Bag waits in the hide list while Shop and Tip are on the stack. The call
    // below treats the two groups differently.
    Show("Bag").Close();
    Show("Tip");
    mgr().CloseAllUIPanel();
    Frames(1);
    EXPECT_FALSE(mgr().CurrentUI());
    EXPECT_TRUE(mgr().m_HideUIPanel.empty());
    EXPECT_EQ(LivePanels(), 1u);  // the hidden Bag is forgotten, not destroyed
    engine::ScopedLogCapture log;
    mgr().CloseUI("Tip", false);
    EXPECT_TRUE(log.Contains("CurrentUI   null"));

    // From the top: S, M, M; the lower M stays as the only entry.
    RecordingPanel& lower = Show("Bag");
    // Both Bags are new instances: the hidden one was dropped from the hide list above and can no
    // longer be found for reuse.
    RecordingPanel& upper = Show("Bag");
    Show("Shop");
    // Shop is popped and destroyed, but the upper Bag is only popped: it stays alive and active
    // though the stack no longer knows it.
    mgr().CloseAllUIPanel("Bag");
    Frames(1);
    ASSERT_EQ(mgr().m_UIStack.size(), 1u);
    EXPECT_EQ(mgr().m_UIStack.back().get(), &lower);
    EXPECT_EQ(mgr().CurrentUI().get(), &lower);
    EXPECT_TRUE(upper.gameObject().activeInHierarchy());
    EXPECT_FALSE(UIMgr::GetUIPanelBase("Shop"));
    // The forgotten Bag from the first part, plus lower and upper.
    EXPECT_EQ(LivePanels(), 3u);
}

TEST_F(UIMgrTest, ARootWithoutAContainerIsReportedAndStillServes) {
    engine::DestroyImmediate(uiRoot);
    // A copy, so that erasing the child leaves rootTemplate as it was.
    nlohmann::json root = rootTemplate->root();
    auto& children = root["children"];
    children.erase(std::ranges::find_if(
        children, [](const nlohmann::json& child) { return child["name"] == "UIHide"; }));
    engine::ScopedLogCapture log;
    uiRoot = engine::Instantiate(engine::Template("UIRoot", root));
    EXPECT_TRUE(log.Contains("UIMgr: the UI root has no container \"UIHide\""));
    ASSERT_EQ(&mgr(), uiRoot->GetComponent<UIMgr>().get());

    RecordingPanel& shop = Show("Shop");
    shop.Close();  // nowhere to hide it: it goes to the top level and waits there
    EXPECT_EQ(shop.transform().parent(), nullptr);
    // Reuse goes by the hide list and not by the parent, so the panel is found again even without
    // a UIHide container.
    EXPECT_EQ(&Show("Shop"), &shop);
}

}  // namespace

TEST_F(UIMgrTest, AMissingBundleSaysWhatWasLookedForAndWhereBeforeThePartsLines) {
    engine::ScopedLogCapture log;
    EXPECT_FALSE(mgr().ShowUI("Nope", UI_LAYOT::UI0, 0));
    const std::string path = test_support::PanelContent::Get().dataFolder().string() +
                             "/DownLoad/AssetBundles/Panel/nope.bytes";
    const std::vector<std::string> lines = log.lines();
    // Stops here on a wrong count, because the lines are indexed below.
    ASSERT_EQ(lines.size(), 3u);
    // Only the start is compared; the reason after the last colon is left open. The bundle's file
    // name is the panel's name in lower case.
    EXPECT_TRUE(
        lines[0].starts_with("AssetMgr: bundle 'nope' could not be loaded from " + path + ": "))
        << lines[0];
    EXPECT_EQ(lines[1], path);
    EXPECT_EQ(lines[2], " no ui:Nope");
}

namespace {

// No UI root yet when the test starts: the game code reaches the manager too early.
class EarlyUIMgrTest : public test_support::UiPanelTest {
  protected:
    // The base fixture is constructed first, so its root already exists and has to be removed
    // before the test body runs.
    EarlyUIMgrTest() { engine::DestroyImmediate(uiRoot); }
};

}  // namespace

TEST_F(EarlyUIMgrTest, TheRootsManagerWinsOverOneMadeBeforeTheRootExisted) {
    Frames(1);
    Ref<UIMgr> early;
    {
        engine::ScopedLogCapture log;
        // With no root in the scene, Instance() makes a manager on an object of its own, which
        // finds neither containers nor a scaler.
        early = UIMgr::Instance();
        EXPECT_EQ(log.lines().size(), 2u);  // one line for the containers, one for the scaler
    }
    // The early manager takes this request. It must pass to the root's manager, or it would be
    // lost when the early one is destroyed.
    UIDispatcher::Instance().Dispatch(UIDispatcher::Const_AddUIPanelEvent,
                                      std::any(UIMgrPanelEvent{"Shop", {}}));
    engine::ScopedLogCapture log;
    uiRoot = engine::Instantiate(*rootTemplate);
    const Ref<UIMgr> rootManager = uiRoot->GetComponent<UIMgr>();
    ASSERT_EQ(UIMgr::Instance(), rootManager);
    const std::vector<std::string> lines = log.lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0],
              "UIMgr: the manager on 'UIMgr' was made by UIMgr::Instance() before the UI root "
              "existed and has no containers; the UI root's manager on 'UIRoot' wins and becomes "
              "UIMgr::Instance(), the other is destroyed");
    EXPECT_EQ(rootManager->ShowViewCount(), 1u);  // the request the stand-in took
    // The losing manager is still to be destroyed when Instantiate returns; after this frame its
    // Ref must be empty.
    Frames(1);
    EXPECT_FALSE(early);
    RecordingPanel& shop = Show("Shop");
    EXPECT_TRUE(shop.transform().IsChildOf(*rootManager->m_UI0));
}

TEST_F(EarlyUIMgrTest, ASecondUIRootIsNamedAndTheFirstStays) {
    uiRoot = engine::Instantiate(*rootTemplate);
    const Ref<UIMgr> first = UIMgr::Instance();
    engine::ScopedLogCapture log;
    // Both roots come from one template, so the log line names 'UIRoot' twice. Unlike a manager
    // made by Instance(), the first one here belongs to a root and keeps its place.
    auto second = engine::Instantiate(*rootTemplate);
    EXPECT_EQ(UIMgr::Instance(), first);
    EXPECT_TRUE(
        log.Contains("UIMgr: a second manager on 'UIRoot'; the one on 'UIRoot' stays "
                     "UIMgr::Instance()"));
    EXPECT_EQ(log.lines().size(), 1u);
}
