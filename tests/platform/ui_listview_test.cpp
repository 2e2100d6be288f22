/*
 * Scrolls a horizontal list of five items and checks which of them have objects, where those sit
 * and how a drag moves them. The fixture's listener notes each rendered index, so the tests can
 * tell a reused object from a new one. A normalized position times the scroll range gives the
 * offset in pixels.
 */
#include "platform/listview.h"
#include "support/ui_fixture.h"

namespace engine::testing {
namespace {

class UiListView : public UiTest {
  protected:
    UiListView() {
        list = Box<ListView>("List", {0, 0, 600, 400});
        list->gameObject().AddComponent<Image>()->SetColor({0, 0, 0, 0});  // takes the drags
        // Added before the item count is set, so the first item's rendering is noted too.
        list->itemRenderEvent().AddListener([this](int index, Transform& item) {
            rendered.push_back(index);
            item.gameObject().SetName("Page" + std::to_string(index));
        });
        list->SetItemWidth(600);
        list->SetItemCount(5);
    }
    Ref<ListView> list;
    std::vector<int> rendered;
};

TEST_F(UiListView, ShowsOnlyTheItemsInViewAndReusesTheirObjects) {
    EXPECT_EQ(rendered, (std::vector<int>{0}));
    EXPECT_FLOAT_EQ(list->scrollRange(), 2400);
    // The range is 5 x 600 - 600 = 2400, so 0.5 is an offset of 1200, where page 2 begins. Pages 1
    // and 3 are jumped over and never rendered.
    list->SetNormalizedPosition(0.5f, 0);  // page 2 exactly in view
    list->SetNormalizedPosition(1.0f, 0);
    EXPECT_EQ(rendered, (std::vector<int>{0, 2, 4}));
    ASSERT_NE(list->ItemObject(4), nullptr);
    EXPECT_EQ(list->ItemObject(0), nullptr);
    events.LayoutNow();
    EXPECT_EQ(static_cast<RectTransform*>(list->ItemObject(4))->worldRect(),
              (Rect{0, 0, 600, 400}));
    EXPECT_EQ(list->content().childCount(), 1u);  // one object went round all three pages

    // An offset of 300 leaves half of each page in view, so both need an object at once.
    list->SetNormalizedPosition(0.125f, 0);  // halfway between pages 0 and 1
    EXPECT_NE(list->ItemObject(0), nullptr);
    EXPECT_NE(list->ItemObject(1), nullptr);
    // Positions beyond the end are held at 1.
    list->SetNormalizedPosition(7, 0);
    EXPECT_EQ(list->horizontalNormalizedPosition(), 1);
    list->SetNormalizedPosition(0.5f, 1);  // no vertical scrolling
    EXPECT_EQ(list->horizontalNormalizedPosition(), 1);
}

TEST_F(UiListView, MarginsWidenTheRangeAndADragMovesTheContentWithThePointer) {
    list->SetItemWidth(400);
    list->SetLeftMargin(100);
    list->SetRightMargin(100);
    // 100 + 5 x 400 + 100 - 600: page i is centred at i / 4.
    EXPECT_FLOAT_EQ(list->scrollRange(), 1600);
    list->SetNormalizedPosition(0.25f, 0);
    events.LayoutNow();
    EXPECT_EQ(static_cast<RectTransform*>(list->ItemObject(1))->worldRect(),
              (Rect{100, 0, 400, 400}));

    // 400 of 1600 is 0.25, added to the 0.25 set above. The result is read after three frames and
    // must be exact, with no drift past the pointer.
    events.Drag({500, 200}, {100, 200}, 3);  // 400 px to the left: a quarter of the range on
    for (int i = 0; i < 3; ++i) {
        engine.Step(0.016);
    }
    EXPECT_FLOAT_EQ(list->horizontalNormalizedPosition(), 0.5f);
    EXPECT_THROW(list->SetItemCount(-1), std::invalid_argument);
    EXPECT_EQ(list->itemCount(), 5);
}

}  // namespace
}  // namespace engine::testing
