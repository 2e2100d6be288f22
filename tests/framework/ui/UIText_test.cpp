/*
 * These tests check how a label turns link markup such as "<a=Open#5&Shop/>" into coloured text,
 * tap areas and underlines. Setting the text parses the markup into link entries and an output
 * text with colour tags; the layout then gives each link one box for each line it covers. A tap
 * goes through the event system to the label, which reports method, argument and link text joined
 * by underscores. The fixture collects those reports in a list that the tests compare.
 */
#include <gmock/gmock.h>

#include "framework/ui/UIText.h"
#include "platform/log.h"
#include "platform/render.h"
#include "platform/template.h"
#include "support/ui_fixture.h"

namespace {

using engine::Color;
using engine::Rect;
using engine::Vector2;

class UITextTest : public engine::testing::UiTest {
  protected:
    // The click handler is set on each label and writes to the fixture's list, so taps on several
    // labels of one test end up together, in order.
    engine::Ref<UIText> Label(const std::string& text, Rect box = {0, 0, 800, 200}) {
        auto label = Box<UIText>("Label", box);
        label->SetFontSize(40);
        label->SetText(text);
        label->OnClickAction = [this](const std::string& what) { taps.push_back(what); };
        return label;
    }
    // Taps the middle of a box given in the label's local space.
    void TapBox(UIText& label, const Rect& box) {
        // The boxes are in the label's own space while taps are given in screen space, so the
        // centre is converted first. The step afterwards gives the engine a frame to deliver the
        // tap.
        const engine::Vector3 at =
            label.rectTransform().TransformPoint({box.center().x, box.center().y, 0});
        events.TapAt({at.x, at.y});
        engine.Step(0.016);
    }
    std::vector<std::string> taps;
};

TEST_F(UITextTest, ALinkShowsItsTextInItsColourAndATapReportsIt) {
    auto label = Label("Go <a=Open#5&Shop#color|FF0000/> now");
    EXPECT_EQ(label->outputText(), "Go <color=#FF0000>Shop</color> now");
    ASSERT_EQ(label->hrefInfos().size(), 1u);
    const HrefInfo& link = label->hrefInfos()[0];
    // The indices count vertices, four to each drawn character, and spaces and tags have none.
    // "Go" takes 0 to 7, so "Shop" starts at 2 * 4 = 8 and ends before 6 * 4 = 24.
    EXPECT_EQ(link.startIndex, 8);
    EXPECT_EQ(link.endIndex, 24);
    EXPECT_EQ(link.color, (Color{1, 0, 0, 1}));
    EXPECT_EQ(label->layout().quads[2].code, U'S');
    EXPECT_EQ(label->layout().quads[2].color, (Color{1, 0, 0, 1}));
    ASSERT_EQ(link.boxes.size(), 1u);
    EXPECT_EQ(label->layout().decorations.size(), 1u);  // the underline

    TapBox(*label, link.boxes[0]);
    TapBox(*label, {700, 100, 1, 1});  // beside the link
    EXPECT_THAT(taps, testing::ElementsAre("Open_5_Shop"));
}

TEST_F(UITextTest, ArgumentsNumbersAndColoursOfLinks) {
    struct Case {
        std::string text, tap;
        Color color;
    };
    const Color blue{0, 0, 1, 1};
    // A link without an argument leaves an empty middle part, and of several arguments the first
    // is reported. Among several colours the one that can be read is used, and blue stands in when
    // there is none. Eight digits carry alpha as well, here 0x80 / 255.
    const Case cases[] = {
        {"Go <a=Open&Shop#color|FF0000/> now", "Open__Shop", {1, 0, 0, 1}},
        {"Go <a=Open#5|1|22&Shop/> now", "Open_5_Shop", blue},
        {"Go <x1=Open#5&Shop#color|zzz/> now", "Open_5_Shop", blue},
        {"Go <a=Open#5&Shop#color|red|FF0000/> now", "Open_5_Shop", {1, 0, 0, 1}},
        {"Go <a=Open#5&Shop#color|00FF0080/> now", "Open_5_Shop", {0, 1, 0, 0x80 / 255.0f}},
    };
    for (const Case& c : cases) {
        taps.clear();
        auto label = Label(c.text);
        ASSERT_EQ(label->hrefInfos().size(), 1u) << c.text;
        EXPECT_EQ(label->hrefInfos()[0].color, c.color) << c.text;
        TapBox(*label, label->hrefInfos()[0].boxes.at(0));
        EXPECT_THAT(taps, testing::ElementsAre(c.tap)) << c.text;
        // The labels of all cases share one place, so the old one has to go before the next is
        // tapped.
        engine::DestroyImmediate(label->gameObject());
    }
}

TEST_F(UITextTest, AWrappedLinkGetsTwoBoxesAndEitherTaps) {
    // The box is 230 wide, too narrow for the whole text at size 40, so the link breaks across two
    // lines. Each part still reports the full link text.
    auto label = Label("Visit <a=Open#7&the big shop#color|00FF00/>", {0, 0, 230, 200});
    const HrefInfo& link = label->hrefInfos().at(0);
    ASSERT_EQ(link.boxes.size(), 2u);
    // y grows upwards, so the lower edge of the first box lies above the upper edge of the second,
    // give or take one unit.
    EXPECT_GT(link.boxes[0].y, link.boxes[1].max().y - 1);  // the second box is a line lower
    EXPECT_EQ(label->layout().decorations.size(), 2u);
    TapBox(*label, link.boxes[0]);
    TapBox(*label, link.boxes[1]);
    EXPECT_THAT(taps, testing::ElementsAre("Open_7_the big shop", "Open_7_the big shop"));
}

TEST_F(UITextTest, PlainTextTagsDoNotShiftTheLinkAndBadMarkupStaysText) {
    auto tagged = Label("<b>Hi</b> <a=Go&X/>");
    // "Hi" is two drawn characters, 2 * 4 = 8; the bold tags and the space add nothing.
    EXPECT_EQ(tagged->hrefInfos().at(0).startIndex, 8);
    TapBox(*tagged, tagged->hrefInfos().at(0).boxes.at(0));
    EXPECT_THAT(taps, testing::ElementsAre("Go__X"));
    engine::DestroyImmediate(tagged->gameObject());

    // A nested link is not a link inside a link: the outer one ends at the first "/>".
    auto nested = Label("<a=Open&<b=X&Y/>/>");
    ASSERT_EQ(nested->hrefInfos().size(), 1u);
    EXPECT_EQ(nested->hrefInfos()[0].methodName, "Open");
    EXPECT_EQ(nested->hrefInfos()[0].content, "<b=X&Y");
    // The inner opening stays in the link's text as it was typed, and the second "/>" is left over
    // as plain text.
    EXPECT_EQ(nested->outputText(), "<color=#0000FF><b=X&Y</color>/>");
    engine::DestroyImmediate(nested->gameObject());

    // An opening with 20000 separators and no end. It must come back unchanged like any other
    // unfinished link.
    const std::string runaway = "<a=" + std::string(20000, '#') + "&";
    for (const std::string& text :
         {std::string("no links here"), std::string("<a=Open#5&Shop"), runaway}) {
        auto label = Label(text);
        EXPECT_FALSE(label->IsHaveHref()) << text.substr(0, 20);
        EXPECT_EQ(label->outputText(), text);
        TapBox(*label, {10, 190, 1, 1});
        engine::DestroyImmediate(label->gameObject());
    }
    // The one tap is from the first label; the three texts without a link have added none.
    EXPECT_EQ(taps.size(), 1u);
}

TEST_F(UITextTest, ATemplateGivesTheTextAndTheUnderlineSettings) {
    // The template names the component by its type, so the type has to be known before the
    // template is instantiated.
    UIText::RegisterType();
    auto source = engine::Template::Parse("Link", R"({"name": "Link", "transform": {"kind": "rect"},
        "components": [{"type": "UIText", "fields": {"text": "Go <a=Open&Shop/>", "fontSize": 30,
                                                     "m_HrefLineHeight": 6, "alignment": 4}}]})");
    auto label = engine::Instantiate(*source, &canvasObject->transform())->GetComponent<UIText>();
    EXPECT_EQ(label->outputText(), "Go <color=#0000FF>Shop</color>");
    EXPECT_TRUE(label->IsHaveHref());
    EXPECT_EQ(label->hrefLineInfo().m_LineHeight, 6);
    EXPECT_EQ(label->alignment(), engine::TextAnchor::MiddleCenter);
}

TEST_F(UITextTest, WritingTheTextAndTheUnderlineOnThePicture) {
    auto label = Label("<a=Open&Shop#color|FF0000/>", {0, 0, 800, 200});
    // Clearing the text must drop the old link too, or its area would go on taking taps. The text
    // set afterwards has to bring a link back.
    label->SetText("");
    EXPECT_EQ(label->outputText(), "");
    EXPECT_FALSE(label->IsHaveHref());
    label->SetText("Go <a=Open&Shop#color|FF0000/>");
    ASSERT_TRUE(label->IsHaveHref());

    // The screen gets the label's own size, so that positions in the label can be used as pixels.
    events.SetScreenSize(800, 200);
    const engine::RgbaImage picture = engine::UiRenderer(engine).Render();
    const Rect box = label->hrefInfos()[0].boxes[0];
    // The underline: red pixels just under the box, across its middle.
    const int x = static_cast<int>(box.center().x);
    const int y = static_cast<int>(box.y - label->m_HrefLineOffset - 2);
    // Rows of the picture count from the top while y counts from the bottom, hence the flip.
    const Color under = picture.At(x, picture.height - 1 - y);
    // The limits are loose, since smoothed edges may mix the red with the background.
    EXPECT_GT(under.r, 0.5f);
    EXPECT_LT(under.g, 0.2f);
}

}  // namespace
