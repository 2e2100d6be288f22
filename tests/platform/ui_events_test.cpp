/*
 * These tests feed simulated taps, drags and key presses to the UI and check who receives them.
 * Input calls only queue work; engine.Step delivers it, so each check follows the right number of
 * steps. A tap goes to the topmost element that accepts hits, and drags go to the nearest handler
 * up the tree. Callbacks count clicks or record events in locals of the test.
 */
#include "support/ui_fixture.h"

namespace engine::testing {
namespace {

// Records the drag events it gets, with the pointer position of each.
class DragRecorder : public Behaviour,
                     public IBeginDragHandler,
                     public IDragHandler,
                     public IEndDragHandler {
  public:
    std::vector<std::pair<std::string, Vector2>> seen;
    void OnBeginDrag(PointerEventData& e) override { seen.emplace_back("begin", e.position); }
    void OnDrag(PointerEventData& e) override { seen.emplace_back("drag", e.position); }
    void OnEndDrag(PointerEventData& e) override { seen.emplace_back("end", e.position); }
};

class UiEvents : public UiTest {
  protected:
    // Makes a button that adds to the caller's counter. The listener holds a reference to that
    // int, so the int must live as long as the button can be clicked.
    Ref<Button> ClickCounter(const std::string& name, Rect box, int& clicks) {
        auto button = Box("Image", box)->gameObject().AddComponent<Button>();
        button->gameObject().SetName(name);
        button->onClick.AddListener([&clicks] { ++clicks; });
        return button;
    }
};

TEST_F(UiEvents, ATapClicksOnlyTheTopmostHitElement) {
    int below = 0;
    int above = 0;
    ClickCounter("Below", {0, 0, 200, 200}, below);
    ClickCounter("Above", {100, 100, 200, 200}, above);

    events.TapAt({150, 150});  // both overlap here; Above was added later, so it is on top
    events.TapAt({50, 50});
    events.TapAt({900, 900});  // nothing there
    // Each Step delivers one queued tap. The first reaches only "Above"; the second click shows
    // after the next Step, and the third tap hits nothing.
    engine.Step(0.1);
    EXPECT_EQ(above, 1);
    EXPECT_EQ(below, 0);
    engine.Step(0.1);
    engine.Step(0.1);
    EXPECT_EQ(above, 1);
    EXPECT_EQ(below, 1);
}

TEST_F(UiEvents, HitsSkipWhatGroupsMasksAndFlagsTakeOutOfPlay) {
    int clicks = 0;
    auto button = ClickCounter("Target", {0, 0, 100, 100}, clicks);
    // Added after the button and covering the same area, so it takes the taps until it stops being
    // a hit target.
    auto cover = Box("Cover", {0, 0, 100, 100});

    struct Case {
        const char* what;
        std::function<void()> set, reset;
        int clicks;
    };
    Ref<CanvasGroup> group = canvasObject->AddComponent<CanvasGroup>();
    // The cases run in order on shared objects. The second has no reset, so the cover stays out of
    // the way for the rest. The last also leaves the button under the mask, which the tap after
    // the loop needs.
    const Case cases[] = {
        {"covered", [] {}, [] {}, 0},
        {"cover not a hit target", [&] { cover->SetRaycastTarget(false); }, [] {}, 1},
        {"button not interactable", [&] { button->SetInteractable(false); },
         [&] { button->SetInteractable(true); }, 0},
        {"group not interactable", [&] { group->SetInteractable(false); },
         [&] { group->SetInteractable(true); }, 0},
        {"group blocks no hits", [&] { group->SetBlocksRaycasts(false); },
         [&] { group->SetBlocksRaycasts(true); }, 0},
        {"object switched off", [&] { button->gameObject().SetActive(false); },
         [&] { button->gameObject().SetActive(true); }, 0},
        {"tap outside a mask",
         [&] {
             // The mask is 10 x 10, so the tap at (50, 50) falls outside it although it is still
             // within the button.
             auto mask = Box("Mask", {0, 0, 10, 10});
             mask->gameObject().AddComponent<RectMask2D>();
             button->transform().SetParent(&mask->transform());
         },
         [] {}, 0},
    };
    for (const Case& c : cases) {
        clicks = 0;
        c.set();
        events.TapAt({50, 50});
        engine.Step(0.1);
        EXPECT_EQ(clicks, c.clicks) << c.what;
        c.reset();
    }
    events.TapAt({5, 5});  // inside the mask
    engine.Step(0.1);
    EXPECT_EQ(clicks, 1);
}

TEST_F(UiEvents, RotatedAndScaledElementsAreHitWhereTheyAreDrawn) {
    int clicks = 0;
    // 200 x 20, turned a quarter about its centre at (200, 200): it now stands 20 x 200.
    auto bar = ClickCounter("Bar", {100, 190, 200, 20}, clicks);
    auto& rect = static_cast<RectTransform&>(bar->transform());
    // The pivot goes to the centre first, so that the position set next is the centre and the turn
    // happens about it.
    rect.SetPivot({0.5f, 0.5f});
    rect.SetAnchoredPosition({200, 200});
    rect.SetLocalEulerAngles({0, 0, 90});
    // The turned bar covers x from 190 to 210 and y from 100 to 300. This tap is inside that area,
    // and the next, at x = 280, is not.
    events.TapAt({200, 280});  // inside the turned bar
    events.TapAt({280, 200});  // where it lay before the turn
    engine.Step(0.1);
    EXPECT_EQ(clicks, 1);
    engine.Step(0.1);
    EXPECT_EQ(clicks, 1);
    // Doubling the thickness of 20 widens the bar to x from 180 to 220, so a tap at 185, which
    // would have missed before, now hits.
    rect.SetLocalScale({1, 2, 1});  // the local y axis now points left: twice as thick
    events.TapAt({185, 200});
    engine.Step(0.1);
    EXPECT_EQ(clicks, 2);
}

TEST_F(UiEvents, TapByNameAndUnknownNamesAreRejected) {
    int clicks = 0;
    ClickCounter("OkButton", {500, 700, 80, 40}, clicks);
    // An element can be named alone or by its path from the canvas; both find the same button.
    events.Tap("OkButton");
    events.Tap("Canvas/OkButton");
    engine.Step(0.1);
    engine.Step(0.1);
    EXPECT_EQ(clicks, 2);
    // An unknown name throws from the Tap call itself, with no Step needed.
    EXPECT_THROW(events.Tap("Missing"), std::invalid_argument);
}

TEST_F(UiEvents, DragsBeginPastTheThresholdGoToTheDragHandlerAndCancelTheClick) {
    int clicks = 0;
    auto list = Box("List", {0, 0, 600, 300});
    auto recorder = list->gameObject().AddComponent<DragRecorder>();
    // The item lies inside the list and has the button, but no drag handler. The press starts on
    // the item, and the drag has to climb to the recorder on the list.
    auto item = Box<Image>("Item", list->gameObject(), {0, 0, 200, 300});
    auto button = item->gameObject().AddComponent<Button>();
    button->onClick.AddListener([&clicks] { ++clicks; });

    events.Drag({100, 100}, {400, 100}, 4);  // down, then moves to 200, 300, 400, up at 400
    for (int i = 0; i < 4; ++i) {
        engine.Step(0.016);
    }
    using Seen = std::vector<std::pair<std::string, Vector2>>;
    // The first move, to x = 200, already passes the threshold. It causes both the begin and the
    // first drag event, with the same position.
    EXPECT_EQ(recorder->seen, (Seen{{"begin", {200, 100}},
                                    {"drag", {200, 100}},
                                    {"drag", {300, 100}},
                                    {"drag", {400, 100}},
                                    {"end", {400, 100}}}));
    // The pointer came up after a drag, so the button must not take it as a click.
    EXPECT_EQ(clicks, 0);

    // Under the threshold it stays a press and clicks.
    recorder->seen.clear();
    // The pointer moves 5 units in all, which is too little to begin a drag.
    events.Drag({100, 100}, {105, 100}, 2);
    engine.Step(0.016);
    engine.Step(0.016);
    EXPECT_TRUE(recorder->seen.empty());
    EXPECT_EQ(clicks, 1);
}

TEST_F(UiEvents, TheBackKeyIsDownForOneFrameAndTheScreenCanChange) {
    events.PressKey(KeyCode::Escape);
    // The press is only queued so far; key state changes when a frame begins to process it.
    EXPECT_FALSE(Input::GetKeyDown(KeyCode::Escape));
    engine.Step(0.1);
    EXPECT_TRUE(Input::GetKeyDown(KeyCode::Escape));
    EXPECT_TRUE(Input::GetKey(KeyCode::Escape));
    engine.Step(0.1);
    // The second frame brings the release with no further call, so one PressKey is a full press
    // and release over two frames.
    EXPECT_FALSE(Input::GetKeyDown(KeyCode::Escape));
    EXPECT_TRUE(Input::GetKeyUp(KeyCode::Escape));
    engine.Step(0.1);
    EXPECT_FALSE(Input::GetKeyUp(KeyCode::Escape));

    Screen::SetResolution(720, 1280);
    EXPECT_EQ(Screen::width(), 720);
    EXPECT_EQ(Screen::height(), 1280);
    EXPECT_THROW(Screen::SetResolution(0, 1280), std::invalid_argument);
    // A refused size leaves the earlier one in force, and so does the refused sleep timeout below.
    EXPECT_EQ(Screen::width(), 720);
    Screen::SetSleepTimeout(SleepTimeout::NeverSleep);
    EXPECT_EQ(Screen::sleepTimeout(), SleepTimeout::NeverSleep);
    EXPECT_THROW(Screen::SetSleepTimeout(-5), std::invalid_argument);
    EXPECT_EQ(Device::screenWidth(), 720);  // the device keeps the screen
    EXPECT_EQ(Screen::sleepTimeout(), SleepTimeout::NeverSleep);
}

}  // namespace
}  // namespace engine::testing
