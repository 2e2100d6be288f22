/*
 * Drives a cheat panel derived from BaseGM and reads back its labels, sizes, opacity, rendered
 * pixels and recorded calls. The fixture creates the component and steps the engine once, so
 * OnStart has built the buttons before a test body begins. Tests then act mostly through Tap, and
 * the panel's callbacks append to calls, which shows whether a button fired and with what value.
 */
#include <gmock/gmock.h>

#include <cstdlib>
#include <filesystem>

#include "framework/debug/BaseGM.h"
#include "platform/render.h"
#include "support/test_paths.h"
#include "support/ui_fixture.h"

namespace {

using engine::GameObject;
using engine::RectTransform;
using engine::Ref;

class CheatPanel : public BaseGM {
  public:
    // This is the first term of the open group's expected height, 100 + 960.
    int GroupHeight() const override { return 100; }

    std::vector<std::string> calls;
    Ref<GameObject> gold, level, name, items, rootButtons;

  protected:
    void OnStart() override {
        gold = CreateGeneralButton("Gold", [this] { calls.push_back("gold"); });
        // The type of the starting value decides what the callback receives: 3 gives an int and
        // 1.5f a float. The Name button has no starting value and passes on the text itself.
        level = CreateInputButton("Level", 3,
                                  [this](int n) { calls.push_back("level " + std::to_string(n)); });
        name = CreateInputButton(
            "Name", [this](const std::string& s) { calls.push_back("name '" + s + "'"); });
        CreateInputButton("Speed", 1.5f,
                          [this](float f) { calls.push_back("speed " + std::to_string(f)); });
        // Passing this group as the last argument puts Sword inside it instead of at the root, so
        // the button shows only while the group is open.
        items = CreateGroup();
        CreateGeneralButton(
            "Sword", [this] { calls.push_back("sword"); }, items);
    }
};

class BaseGMTest : public engine::testing::UiTest {
  protected:
    BaseGMTest() {
        // The position checks and the pixel checks below rely on this screen size.
        events.SetScreenSize(1080, 1920);
        panel = GameObject::Create("Cheats")->AddComponent<CheatPanel>();
        engine.Step(0.016);  // Start builds the panel
        // The group is a sibling of the panel under their common parent. If Find returns null the
        // cast keeps it null, which the first test asserts against.
        group = static_cast<RectTransform*>(panel->transform().parent()->Find("Group"));
    }

    // Layout runs first so that the rectangle is current. The tap goes to a point on the screen,
    // not to the object, so a button that is clipped away does not react even though it was passed
    // in.
    void Tap(const GameObject& object) {
        events.LayoutNow();
        events.TapAt(static_cast<const RectTransform&>(object.transform()).worldRect().center());
        engine.Step(0.016);
    }
    // The toggle is the group's first child in each state the tests visit, so it is looked up by
    // position.
    GameObject& Toggle() { return group->GetChild(0).gameObject(); }
    std::string ToggleLabel() { return Toggle().GetComponentInChildren<engine::Text>()->text(); }
    float Alpha() {
        return panel->transform()
            .parent()
            ->gameObject()
            .GetComponent<engine::CanvasGroup>()
            ->alpha();
    }
    // Dereferences without a check, so it may be used only on objects made by CreateInputButton.
    engine::InputField& Field(const Ref<GameObject>& inputButton) {
        return *inputButton->GetComponentInChildren<engine::InputField>();
    }

    Ref<CheatPanel> panel;
    RectTransform* group = nullptr;
};

TEST_F(BaseGMTest, StartsOpenInOneColumnWithSubGroupsHidden) {
    EXPECT_EQ(panel->gameObject().name(), "TestGM");
    EXPECT_EQ(panel->transform().parent()->gameObject().name(), "GM");
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(ToggleLabel(), "隐藏GM");
    EXPECT_EQ(group->sizeDelta(), engine::Vector2(220, 100 + 960));
    EXPECT_FALSE(panel->items->activeSelf());
    events.LayoutNow();
    // The top-left corner sits at the left edge, 100 pixels below the top of the screen.
    EXPECT_EQ(group->worldRect().x, 0);
    // World y grows upwards, so the top edge is at 1920 - 100 = 1820.
    EXPECT_EQ(group->worldRect().max().y, 1920 - 100);
    // The grid puts one cell a row: the second below the first by a cell and a gap.
    const auto first = static_cast<RectTransform&>(Toggle().transform()).worldRect();
    const auto second = static_cast<RectTransform&>(panel->gold->transform()).worldRect();
    EXPECT_EQ(first.y - second.y, 100);
    EXPECT_EQ(first.x, second.x);
}

TEST_F(BaseGMTest, TheThreeStatesAndTheirPictures) {
    const auto folder = test_paths::TempRoot() / "gm_panel";
    std::filesystem::create_directories(folder);
    const engine::Vector2 startSize = group->sizeDelta();
    engine::WritePng(engine::UiRenderer(engine).Render(), folder / "open.png");

    Tap(Toggle());
    // The label tells what the next tap will do: "显示GM" is show, "隐藏GM" is hide, and "返回根目录" is
    // back to the root.
    EXPECT_EQ(ToggleLabel(), "显示GM");
    EXPECT_EQ(group->sizeDelta(), engine::Vector2(200, 80));
    EXPECT_FLOAT_EQ(Alpha(), 0.5f);
    Tap(*panel->gold);  // clipped away with the collapsed group
    EXPECT_TRUE(panel->calls.empty());
    const engine::RgbaImage hidden = engine::UiRenderer(engine).Render();
    engine::WritePng(hidden, folder / "hidden.png");
    // Only the toggle's cell shows, half transparent white over black.
    EXPECT_NEAR(hidden.At(10, 110).r, 0.5f, 0.02f);
    // Image rows count from the top. The group starts at row 100 and cells are 100 apart, so row
    // 110 lies in the toggle's cell and row 230 in the second one, which must be black while
    // collapsed.
    EXPECT_NEAR(hidden.At(10, 230).r, 0.0f, 0.02f);

    // Called while the panel is collapsed: opening a sub-group also brings back full opacity,
    // without a stop at the root.
    panel->ShowGroup(panel->items);
    EXPECT_EQ(ToggleLabel(), "返回根目录");
    EXPECT_TRUE(panel->items->activeSelf());
    EXPECT_FLOAT_EQ(Alpha(), 1);
    const engine::RgbaImage inGroup = engine::UiRenderer(engine).Render();
    engine::WritePng(inGroup, folder / "group.png");
    EXPECT_NEAR(inGroup.At(10, 230).r, 1.0f, 0.02f);  // the sub-group's button, a cell lower
    Tap(panel->items->transform().GetChild(0).gameObject());
    EXPECT_THAT(panel->calls, testing::ElementsAre("sword"));

    Tap(Toggle());  // back to the root
    EXPECT_EQ(ToggleLabel(), "隐藏GM");
    EXPECT_EQ(group->sizeDelta(), startSize);
    EXPECT_FALSE(panel->items->activeSelf());
    // Collapsing and reopening once more shows that the open size is restored exactly and does not
    // drift.
    Tap(Toggle());
    Tap(Toggle());
    EXPECT_EQ(group->sizeDelta(), startSize);
}

TEST_F(BaseGMTest, InputButtonsParseTheirFields) {
    struct Case {
        Ref<GameObject> GMTestPanelInput;
        std::string text;
        std::vector<std::string> calls;
    };
    // A number field must parse as a whole: "12a" gives no call, not 12, and neither does an empty
    // field. A text field passes on anything, even the empty string.
    const Case cases[] = {
        {panel->level, "12a", {}},
        {panel->level, "12", {"level 12"}},
        {panel->level, "", {}},
        {panel->name, "", {"name ''"}},
        {panel->name, "12a", {"name '12a'"}},
    };
    EXPECT_EQ(Field(panel->level).text(), "3");
    for (const Case& c : cases) {
        panel->calls.clear();
        Field(c.GMTestPanelInput).SetText(c.text);
        // The tap goes to the btnItem child because the input field is a separate part of the same
        // object. Setting the text alone is not expected to call back.
        Tap(c.GMTestPanelInput->transform().Find("btnItem")->gameObject());
        EXPECT_EQ(panel->calls, c.calls) << c.text;
    }
}

TEST_F(BaseGMTest, ForeignGroupsAndButtonsAddedLater) {
    // This group is not one of the panel's own. The panel still leaves the root, but with none of
    // its sub-groups shown it keeps the collapsed size, and the toggle leads back.
    panel->ShowGroup(GameObject::Create("Stranger"));
    EXPECT_FALSE(panel->items->activeSelf());
    EXPECT_EQ(group->sizeDelta(), engine::Vector2(200, 80));
    EXPECT_EQ(ToggleLabel(), "返回根目录");
    panel->ShowOrHide(panel->m_HideAlpah);  // back to the root

    const engine::Vector2 size = group->sizeDelta();
    auto late = panel->CreateGeneralButton("Late", [] {});
    events.LayoutNow();
    // The index is taken after the addition: with the new button last, childCount - 2 is the child
    // that was last before. The new one must lie one row of 100 below it.
    const auto last =
        static_cast<RectTransform&>(group->GetChild(group->childCount() - 2)).worldRect();
    const auto added = static_cast<RectTransform&>(late->transform()).worldRect();
    EXPECT_EQ(last.y - added.y, 100);
    EXPECT_EQ(group->sizeDelta(), size);
}

}  // namespace
