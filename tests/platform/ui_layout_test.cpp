/*
 * Compares the rectangles that layout produces with values worked out by hand, for anchors and
 * pivots, canvas scaling, grids and a canvas laid out by the engine's own frame. The fixture tests
 * change a property, mostly call LayoutNow, and then read worldRect, which counts y upwards from
 * the bottom of the screen. The last test builds its own device, engine and canvas and relies on
 * Step alone.
 */
#include <cmath>

#include "support/ui_fixture.h"

namespace engine::testing {
namespace {

using UiLayout = UiTest;

TEST_F(UiLayout, RectanglesFollowAnchorsPivotAndParentSize) {
    auto panel = Box("Panel", {100, 200, 400, 300});
    struct Case {
        Vector2 anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta;
        Rect world;
    };
    // An axis is as long as the anchor span times the parent plus sizeDelta, and the pivot sits in
    // the same proportion between the anchors, moved by the anchored position. For the stretched
    // case the width is 400 - 20 = 380 and the left edge 100 + 200 - 190 = 110.
    const Case cases[] = {
        // Centred point anchor: the pivot sits at the parent's centre plus the offset.
        {{0.5f, 0.5f},
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {10, -20},
         {50, 60},
         {100 + 200 + 10 - 25, 200 + 150 - 20 - 30, 50, 60}},
        // Stretched both ways with a margin of 10 on every side.
        {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-20, -20}, {110, 210, 380, 280}},
        // Top-left corner, pivot top-left.
        {{0, 1}, {0, 1}, {0, 1}, {5, -5}, {30, 40}, {105, 200 + 300 - 5 - 40, 30, 40}},
        // Stretched horizontally, bottom edge, pivot at the bottom.
        {{0, 0}, {1, 0}, {0.5f, 0}, {0, 8}, {0, 16}, {100, 208, 400, 16}},
    };
    for (const Case& c : cases) {
        // A new child for each case, so no setting carries over from the case before.
        auto child = GameObject::Create("Child", &panel->transform(), TransformKind::Rect);
        auto& rect = static_cast<RectTransform&>(child->transform());
        rect.SetAnchorMin(c.anchorMin);
        rect.SetAnchorMax(c.anchorMax);
        rect.SetPivot(c.pivot);
        rect.SetAnchoredPosition(c.anchoredPosition);
        rect.SetSizeDelta(c.sizeDelta);
        EXPECT_EQ(rect.worldRect(), c.world) << c.anchoredPosition.x << "," << c.anchoredPosition.y;
    }
}

TEST_F(UiLayout, LocalPositionAndAnchoredPositionStayConsistent) {
    auto panel = Box("Panel", {0, 0, 400, 400});
    auto child = Box("Child", panel->gameObject(), {10, 20, 50, 50});
    auto& rect = child->rectTransform();
    // The panel's pivot is its bottom-left corner, so local and anchored positions coincide.
    EXPECT_EQ(rect.localPosition(), Vector3(10, 20, 0));
    rect.SetLocalPosition({30, 40, 0});
    EXPECT_EQ(rect.anchoredPosition(), Vector2(30, 40));
    rect.SetPosition({200, 200, 0});  // world: the panel sits at the canvas origin's corner
    EXPECT_EQ(rect.worldRect().min(), Vector2(200, 200));
    // A resized parent moves a child anchored to its top edge.
    rect.SetAnchorMin({0, 1});
    // The child's bottom edge now hangs 50 below the parent's top: 600 - 50 = 550 once the panel
    // is 600 high, where the old height of 400 would give 350.
    rect.SetAnchorMax({0, 1});
    rect.SetAnchoredPosition({0, -50});
    panel->rectTransform().SetSizeDelta({400, 600});
    events.LayoutNow();
    EXPECT_EQ(rect.worldRect(), (Rect{0, 550, 50, 50}));
}

TEST_F(UiLayout, ScalerFitsTheReferenceResolutionByWidthHeightOrBlend) {
    auto scaler = canvasObject->AddComponent<CanvasScaler>();
    scaler->SetUiScaleMode(ScaleMode::ScaleWithScreenSize);
    scaler->SetReferenceResolution({1080, 1920});
    struct Case {
        int width, height;
        float match, scale;
    };
    // Match 0 takes the width ratio and match 1 the height ratio. Between them the blend is
    // geometric: ratios of 2 and 1 at 0.5 give the square root of 2, not the average 1.5.
    const Case cases[] = {
        {1080, 1920, 0, 1},
        {540, 960, 1, 0.5f},
        {2160, 1920, 0, 2},
        {2160, 1920, 1, 1},
        {2160, 1920, 0.5f, std::sqrt(2.0f)},
    };
    for (const Case& c : cases) {
        events.SetScreenSize(c.width, c.height);
        scaler->SetMatchWidthOrHeight(c.match);
        events.LayoutNow();
        const float scale = canvasObject->GetComponent<Canvas>()->scaleFactor();
        EXPECT_NEAR(scale, c.scale, 1e-5) << c.width << "x" << c.height << " match " << c.match;
        // Whatever the scale, the canvas must still cover exactly the screen in pixels, starting
        // at the left edge.
        const Rect screen = static_cast<RectTransform&>(canvasObject->transform()).worldRect();
        EXPECT_NEAR(screen.width, static_cast<float>(c.width), 1e-3);
        EXPECT_NEAR(screen.height, static_cast<float>(c.height), 1e-3);
        EXPECT_NEAR(screen.x, 0, 1e-3);
    }
    // A refused resolution must leave the earlier one in force.
    EXPECT_THROW(scaler->SetReferenceResolution({0, 1920}), std::invalid_argument);
    EXPECT_EQ(scaler->referenceResolution(), Vector2(1080, 1920));
}

TEST_F(UiLayout, GridFillsRowsFromTheTopLeftAndSkipsInactiveChildren) {
    auto panel = Box("Grid", {0, 0, 350, 500});
    auto grid = panel->gameObject().AddComponent<GridLayoutGroup>();
    grid->SetCellSize({100, 50});
    grid->SetSpacing({20, 10});
    // The order is left, right, top, bottom: the 5 shifts the columns and the 7 lowers the first
    // row.
    grid->SetPadding({5, 0, 7, 0});
    std::vector<Ref<Image>> cells;
    for (int i = 0; i < 5; ++i) {
        cells.push_back(Box("Cell" + std::to_string(i), panel->gameObject(), {0, 0, 1, 1}));
    }
    // An inactive child takes up no place, so cells 0, 2 and 3 fill the first row and cell 4
    // starts the second.
    cells[1]->gameObject().SetActive(false);
    events.LayoutNow();
    // 350 wide with padding 5: (345 + 20) / 120 = 3 columns.
    const Vector2 expected[] = {{5, 500 - 7 - 50}, {}, {125, 443}, {245, 443}, {5, 443 - 60}};
    // Index 1 is left out because that cell is inactive; its empty entry only keeps the indices in
    // step. The cells were made 1 x 1, so their 100 x 50 comes from the grid.
    for (int i : {0, 2, 3, 4}) {
        EXPECT_EQ(cells[static_cast<std::size_t>(i)]->rectTransform().worldRect(),
                  (Rect{expected[i].x, expected[i].y, 100, 50}))
            << i;
    }
    grid->SetConstraint(GridLayoutGroup::Constraint::FixedColumnCount);
    grid->SetConstraintCount(1);
    events.LayoutNow();
    // In a single column cell 4 is the fourth active one, three steps of 50 + 10 below the first:
    // 443 - 180 = 263.
    EXPECT_EQ(cells[4]->rectTransform().worldRect().min(), Vector2(5, 443 - 3 * 60));
    EXPECT_THROW(grid->SetConstraintCount(0), std::invalid_argument);
}

}  // namespace
}  // namespace engine::testing

namespace engine::testing {
namespace {

TEST(UiFrame, ACanvasIsLaidOutByTheFrameWithoutAskingForIt) {
    // Declared before the engine, so it is destroyed after it.
    ScopedDevice device{DeviceProfile{}};
    Device::SetScreenSize(800, 600);
    Engine engine;
    auto canvas = GameObject::Create("Canvas", nullptr, TransformKind::Rect);
    canvas->AddComponent<Canvas>();
    auto child = GameObject::Create("Child", &canvas->transform(), TransformKind::Rect);
    auto& rect = static_cast<RectTransform&>(child->transform());
    rect.SetAnchorMin({1, 1});
    rect.SetAnchorMax({1, 1});
    rect.SetPivot({1, 1});
    rect.SetSizeDelta({100, 50});
    // The test never creates an EventSystem itself, yet one must be there before the first frame.
    ASSERT_TRUE(engine.FindObjectOfType<EventSystem>());
    engine.Step(0.016);
    EXPECT_EQ(rect.worldRect(), (Rect{700, 550, 100, 50}));
    // The child hangs by its top-right corner, so 200 more pixels of width move its left edge from
    // 700 to 900, while y stays at 600 - 50.
    Device::SetScreenSize(1000, 600);  // turned or resized at run time
    engine.Step(0.016);
    EXPECT_EQ(rect.worldRect(), (Rect{900, 550, 100, 50}));
}

}  // namespace
}  // namespace engine::testing
