/*
 * Builds a panel from a JSON template and checks the component fields it sets, the references
 * between its objects and the errors for bad values. The fixture registers the UI types and owns a
 * small atlas, from which the template's asset lookup takes its sprite. Each test passes Panel the
 * text for two fields, instantiates the result under the canvas and inspects the new object or the
 * TemplateError.
 */
#include "platform/listview.h"
#include "platform/render.h"
#include "platform/template.h"
#include "support/ui_fixture.h"

namespace engine::testing {
namespace {

class UiTemplate : public UiTest {
  protected:
    UiTemplate() { RegisterUiTypes(); }

    // Both arguments are pasted into the JSON as they are. A number is passed bare, as in 4, while
    // a string has to bring its own quotes, or the template would not parse.
    std::unique_ptr<Template> Panel(const std::string& alignment, const std::string& alpha) {
        return Template::Parse("TestPanel",
                               R"({
            "name": "TestPanel",
            "transform": {"kind": "rect", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
            "components": [{"type": "CanvasGroup", "fields": {"alpha": )" +
                                   alpha + R"(}},
                           {"type": "Image", "fields": {"color": [0, 0, 1, 1], "sprite": {"asset": "icon"}}}],
            "children": [
              {"name": "Grid", "transform": {"kind": "rect"},
               "components": [{"type": "GridLayoutGroup",
                               "fields": {"cellSize": [80, 40], "padding": [1, 2, 3, 4], "constraint": 1}}]},
              {"name": "Label", "id": "label", "transform": {"kind": "rect"},
               "components": [{"type": "Text", "id": "labelText",
                               "fields": {"text": "Gold", "fontSize": 30, "alignment": )" +
                                   alignment + R"(}}]},
              {"name": "Field", "transform": {"kind": "rect"},
               "components": [{"type": "InputField",
                               "fields": {"text": "99", "textComponent": {"ref": "label"}, "characterLimit": 1}},
                              {"type": "Button", "fields": {"interactable": false}}]}
            ]})",
                               [this](std::string_view name) -> Asset* {
                                   // Only the name icon is known; any other gives null. The atlas
                                   // keeps ownership and has to outlive the panels that use the
                                   // sprite.
                                   return name == "icon" ? atlas->GetSprite("icon").get() : nullptr;
                               });
    }

    std::unique_ptr<SpriteAtlas> atlas = SpriteAtlas::Decode(
        "atlas", EncodePng(RgbaImage(1, 1, {0, 0, 1, 1})), {{"icon", {0, 0, 1, 1}}});
    // Must stay below the atlas: members are initialized in the order they are declared, and this
    // one reads from it.
    Ref<Sprite> icon = atlas->GetSprite("icon");
};

TEST_F(UiTemplate, PanelsAreBuiltFromTemplatesWithTheirFields) {
    // The template is a temporary that is gone after this statement, so the panel must not depend
    // on it for what is checked below.
    Ref<GameObject> panel = Instantiate(*Panel("4", "0.5"), &canvasObject->transform());
    EXPECT_EQ(panel->GetComponent<Image>()->sprite(), icon);
    EXPECT_EQ(panel->GetComponent<Image>()->color(), (Color{0, 0, 1, 1}));
    EXPECT_EQ(panel->GetComponent<CanvasGroup>()->alpha(), 0.5f);
    auto grid = panel->transform().Find("Grid")->gameObject().GetComponent<GridLayoutGroup>();
    EXPECT_EQ(grid->cellSize(), Vector2(80, 40));
    // The template gives the padding as 1, 2, 3, 4, and the bottom is the last of them.
    EXPECT_EQ(grid->padding().bottom, 4);
    EXPECT_EQ(grid->constraint(), GridLayoutGroup::Constraint::FixedColumnCount);
    auto label = panel->transform().Find("Label")->gameObject().GetComponent<Text>();
    EXPECT_EQ(label->alignment(), TextAnchor::MiddleCenter);
    auto field = panel->transform().Find("Field")->gameObject().GetComponent<InputField>();
    // The template refers to the id of the label object, not to that of its Text, and the field
    // receives the object's Text component.
    EXPECT_EQ(field->textComponent(), label);
    EXPECT_EQ(field->text(), "9");  // cut to the limit when it woke
    // The field's value replaces the Gold that the template gave the label.
    EXPECT_EQ(label->text(), "9");
    EXPECT_FALSE(
        panel->transform().Find("Field")->gameObject().GetComponent<Button>()->interactable());
}

TEST_F(UiTemplate, BadFieldValuesFailTheWholeTemplate) {
    // In turn: a number past the last of the nine anchors (0 to 8), one below the first, an
    // unknown name, and a string where alpha needs a number.
    for (const auto& [alignment, alpha] :
         {std::pair{"9", "1"}, {"-1", "1"}, {"\"left\"", "1"}, {"0", "\"half\""}}) {
        const std::size_t before = canvasObject->transform().childCount();
        // Parsing happens inside the expectation as well, so an error from either stage counts.
        EXPECT_THROW(Instantiate(*Panel(alignment, alpha), &canvasObject->transform()),
                     TemplateError)
            << alignment << " " << alpha;
        // A failed panel must not leave a half-built child under the canvas.
        EXPECT_EQ(canvasObject->transform().childCount(), before);
    }
}

TEST_F(UiTemplate, EnumerationsAreGivenByNameOrByNumber) {
    struct Case {
        const char* alignment;
        TextAnchor expected;
    };
    // The number 4 and the name MiddleCenter mean the same, since numbers count from 0 at
    // UpperLeft, row by row.
    for (const Case& c :
         {Case{"\"MiddleCenter\"", TextAnchor::MiddleCenter}, Case{"4", TextAnchor::MiddleCenter},
          Case{"\"UpperLeft\"", TextAnchor::UpperLeft},
          Case{"\"LowerRight\"", TextAnchor::LowerRight}}) {
        Ref<GameObject> panel = Instantiate(*Panel(c.alignment, "1"), &canvasObject->transform());
        EXPECT_EQ(panel->transform().Find("Label")->gameObject().GetComponent<Text>()->alignment(),
                  c.expected)
            << c.alignment;
    }
    // A misspelt or mis-cased name is refused with the names it could have been.
    for (const char* wrong : {"\"MiddleCentre\"", "\"middlecenter\"", "\"\""}) {
        try {
            Instantiate(*Panel(wrong, "1"), &canvasObject->transform());
            // Reached only if the wrong name was accepted; otherwise the exception has already
            // left the block.
            ADD_FAILURE() << wrong;
        } catch (const TemplateError& error) {
            // The wrong name still carries its JSON quotes, so the message has to quote it too.
            // For the empty name that leaves just the two quotes.
            EXPECT_NE(std::string(error.what())
                          .find("field 'alignment': enum name " + std::string(wrong) +
                                " is none of UpperLeft, UpperCenter, UpperRight, MiddleLeft, "
                                "MiddleCenter, MiddleRight, LowerLeft, LowerCenter, LowerRight"),
                      std::string::npos)
                << error.what();
        }
    }
}

}  // namespace
}  // namespace engine::testing
