/*
 * These tests cover a pager that turns a horizontal list page by page. A page index becomes a
 * scroll position, index / (count - 1), and the frames that follow either glide the list there or,
 * in jump mode, hold it there for a moment. Drags, calls and a timed move animation all change the
 * same index, and page changes outside jump mode are reported to the game's callback. The fixture
 * records reported pages and rendered items, and time moves only when a test steps the engine.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "framework/ui/RegisterUiFrameworkTypes.h"
#include "framework/ui/ScrollViewTool.h"
#include "framework/ui/UIMgr.h"
#include "platform/log.h"
#include "support/ui_fixture.h"

namespace {

using engine::Ref;

class ScrollViewToolTest : public engine::testing::UiTest {
  protected:
    ScrollViewToolTest() {
        list = Box("Pages", {0, 700, 1080, 500})->gameObject().AddComponent<engine::ListView>();
        // The items are as wide as the list's box, so one page fills the view.
        list->SetItemWidth(1080);
        pager = list->gameObject().AddComponent<ScrollViewTool>();
        pager->m_ScrollViewTool = list;
        // Init alone gives the list five pages, so the tests can use positions 0, 0.25, 0.5, 0.75
        // and 1 without setting a count.
        pager->Init([this](int page) { reported.push_back(page); },
                    [this](int index, engine::Transform&) { rendered.push_back(index); });
    }

    float position() const { return list->horizontalNormalizedPosition(); }
    void Frames(int count, double seconds = 0.02) {
        for (int i = 0; i < count; ++i) {
            engine.Step(seconds);
        }
    }

    Ref<engine::ListView> list;
    Ref<ScrollViewTool> pager;
    std::vector<int> reported;
    std::vector<int> rendered;
};

TEST_F(ScrollViewToolTest, TurnsStopAtBothEndsAndAreReported) {
    EXPECT_EQ(list->itemCount(), 5);
    // Page 4 is drawn only when it scrolls into view, so the list is moved to its end first.
    list->SetNormalizedPosition(1, 0);
    Frames(1);
    // The list's rendering reaches the game's callback.
    EXPECT_NE(std::ranges::find(rendered, 4), rendered.end());

    pager->SetCurrentIndex(4, false);
    pager->DragNext();
    EXPECT_EQ(pager->m_CurrentIndex, 4);
    pager->SetCurrentIndex(0, false);
    pager->DragPre();
    EXPECT_EQ(pager->m_CurrentIndex, 0);
    // Only the two direct calls are in the list: a turn past either end changes nothing and
    // reports nothing.
    EXPECT_EQ(reported, (std::vector<int>{4, 0}));

    // Any drag turns one page, a drag that ends where it began to the next one.
    engine::PointerEventData at;
    at.position = {500, 900};
    pager->OnBeginDrag(at);
    pager->OnEndDrag(at);
    EXPECT_EQ(reported, (std::vector<int>{4, 0, 1, 1}));  // told twice
    // Page 1 of five lies at 1 / (5 - 1) = 0.25.
    EXPECT_FLOAT_EQ(pager->m_Horizontal, 0.25f);
}

TEST_F(ScrollViewToolTest, SwipesThroughTheEventSystemTurnOnePageAndTheListGlides) {
    pager->SetCurrentIndex(2, false);
    events.Drag({800, 900}, {300, 900});  // to the left: forward
    Frames(5);
    EXPECT_EQ(pager->m_CurrentIndex, 3);
    events.Drag({300, 900}, {700, 900});  // to the right: back
    Frames(5);
    EXPECT_EQ(pager->m_CurrentIndex, 2);
    EXPECT_FALSE(pager->m_OnDrag);
    // 60 frames are 1.2 s, enough for the glide to come within a thousandth of page 2 at 2 / 4.
    Frames(60);
    EXPECT_NEAR(position(), 0.5f, 1e-3f);
}

TEST_F(ScrollViewToolTest, JumpModeHoldsTheTargetForATenthOfASecond) {
    pager->SetCurrentIndex(3, true);
    Frames(1);
    EXPECT_FLOAT_EQ(position(), 0.75f);
    // Jump mode moves the list without telling the game.
    EXPECT_TRUE(reported.empty());
    list->SetNormalizedPosition(0, 0);  // dragged away meanwhile: put back while it lasts
    Frames(1);
    EXPECT_FLOAT_EQ(position(), 0.75f);
    // With the two frames before, this makes 0.14 s, past the tenth of a second for which the
    // target is held.
    Frames(5);
    EXPECT_FALSE(pager->m_SetNow);
}

TEST_F(ScrollViewToolTest, TheMoveAnimationOnTheLastPageEndsAtOnce) {
    pager->SetCurrentIndex(4, true);
    // 0.2 s let the jump run out, so that it does not hold the list during the animation.
    Frames(10);
    int over = 0;
    pager->ShowMoveAni(5, [&] { ++over; });
    Frames(9);  // 0.18 s
    EXPECT_FALSE(pager->m_ShowMoveAni);
    Frames(1);  // 0.2 s: next page, which is this one
    // The turn is reported though the index was already 4. The list is in place, so the end comes
    // a frame later, when the callback runs once and is then dropped.
    EXPECT_EQ(reported, (std::vector<int>{4}));
    EXPECT_EQ(over, 0);
    Frames(1);
    EXPECT_EQ(over, 1);
    EXPECT_FALSE(pager->m_ShowMoveAni);
    EXPECT_FALSE(pager->OnMoveAniOver);
}

TEST_F(ScrollViewToolTest, TheMoveAnimationArrivesWithinTheToleranceAndIgnoresDrags) {
    int over = 0;
    pager->ShowMoveAni(3, [&] { ++over; });
    // 0.22 s, just past the wait of 0.2 s, so the animation is under way when the drag arrives.
    Frames(11);
    ASSERT_TRUE(pager->m_ShowMoveAni);
    engine::PointerEventData right;
    right.position = {900, 900};
    pager->OnBeginDrag(right);
    EXPECT_FALSE(pager->m_OnDrag);
    pager->OnEndDrag(right);
    EXPECT_EQ(pager->m_CurrentIndex, 1);

    int frames = 0;
    // Each frame covers 0.02 * 3 = 6 % of what is left, so 0.25 shrinks below 0.0005 after about a
    // hundred frames. The limit of 1000 only keeps a broken animation from hanging the test.
    while (over == 0 && frames < 1000) {
        const float before = position();
        Frames(1);
        ++frames;
        if (over == 0) {
            // Not yet within the tolerance after this frame's step.
            const float step = std::clamp(0.02f * 3, 0.0f, 1.0f);
            EXPECT_GE(std::abs(before + (0.25f - before) * step - 0.25f), 0.0005f);
        }
    }
    EXPECT_EQ(over, 1);
    // The glide alone would stop just short of the page, so the last frame has to set the position
    // exactly.
    EXPECT_FLOAT_EQ(position(), 0.25f);
    EXPECT_EQ(reported, (std::vector<int>{1}));
}

TEST_F(ScrollViewToolTest, SideMarginsCentreAPage) {
    struct Case {
        int width, height;
        bool wider;
        int margin;
    };
    list->SetItemWidth(1600);
    // In the wider case the view is 1080 high and its width follows the screen: 1600 * 1080 / 720
    // = 2400, and (2400 - 1600) / 2 = 400. Otherwise the width is fixed at 1920, whatever the
    // screen: (1920 - 1600) / 2 = 160.
    for (const Case& c : {Case{2400, 1080, true, 400}, Case{1600, 720, true, 400},
                          Case{1600, 720, false, 160}, Case{1000, 3000, false, 160}}) {
        events.SetScreenSize(c.width, c.height);
        UIMgr::Width = c.wider;
        pager->SetItemNum(5, 1, true);
        EXPECT_EQ(list->leftMargin(), c.margin) << c.width << "x" << c.height;
        EXPECT_EQ(list->rightMargin(), c.margin);
    }
    // The flag is static and would carry over into later tests.
    UIMgr::Width = false;
}

TEST_F(ScrollViewToolTest, OneOrNoPages) {
    pager->SetItemNum(1, 0, false);
    pager->DragNext();
    EXPECT_EQ(pager->m_CurrentIndex, 0);
    // With one page the divisor count - 1 is zero, so the position must be set to 0 and not
    // calculated.
    EXPECT_EQ(pager->m_Horizontal, 0.0f);
    Frames(10);
    EXPECT_EQ(position(), 0.0f);
    EXPECT_EQ(reported, (std::vector<int>{0}));

    list->SetNormalizedPosition(0.6f, 0);
    pager->SetItemNum(0, 0, false);
    pager->DragNext();
    pager->DragPre();
    // Neither the missing callback nor the lack of pages may cause trouble when the animation
    // comes due; the 0.4 s below run past its wait.
    pager->ShowMoveAni(1, nullptr);
    Frames(20);
    EXPECT_EQ(pager->m_CurrentIndex, 0);
    EXPECT_EQ(position(), 0.6f);  // left where it was
    EXPECT_EQ(reported, (std::vector<int>{0}));
}

TEST_F(ScrollViewToolTest, APagerWithoutAListSaysSo) {
    auto lone = Box("Lone", {0, 0, 100, 100})->gameObject().AddComponent<ScrollViewTool>();
    engine::ScopedLogCapture log;
    // Both callbacks are empty as well, so neither these calls nor the frames afterwards may rely
    // on a list or a listener.
    lone->Init(nullptr, nullptr);
    lone->SetItemNum(3, 1, true);
    EXPECT_TRUE(log.Contains("ScrollViewTool on 'Lone' has no list view"));
    Frames(2);
}

TEST(ScrollViewToolType, IsATemplateType) {
    RegisterUiFrameworkTypes();
    const auto* type = engine::TypeRegistry::Instance().Find("ScrollViewTool");
    // Stops the test here, as the next check goes through the pointer.
    ASSERT_NE(type, nullptr);
    EXPECT_NE(type->FindField("m_ScrollViewTool"), nullptr);
    EXPECT_NE(engine::TypeRegistry::Instance().Find("UIMgr"), nullptr);
}

}  // namespace
