/*
 * Checks how Text components lay out their characters and how colour strings are parsed. A test
 * builds a label, changes its settings and reads layout() or the preferred sizes again, relying on
 * a read to reflect the changes made before it. Quads follow the order of the text: blanks and
 * tags that parse get none, while a line break keeps one of zero width. The y axis points up, so
 * lower lines have smaller y.
 */
#include "platform/log.h"
#include "support/ui_fixture.h"

namespace engine::testing {
namespace {

class UiText : public UiTest {
  protected:
    Ref<Text> Label(const std::string& text, Rect box, int size = 40) {
        auto label = Box<Text>("Label", box);
        label->SetText(text);
        label->SetFontSize(size);
        return label;
    }
};

// Joins the rectangles of the quads that draw something, so that a line break's position cannot
// stretch the result. With nothing drawn the corners stay at 1e9 and -1e9, an inverted rectangle,
// so callers need at least one visible character.
Rect Bounds(const TextLayout& layout) {
    Vector2 lo(1e9f), hi(-1e9f);
    for (const CharQuad& q : layout.quads) {
        if (q.rect.width > 0) {
            lo = glm::min(lo, q.rect.min());
            hi = glm::max(hi, q.rect.max());
        }
    }
    return Rect::MinMax(lo, hi);
}

TEST_F(UiText, EveryCharacterButBlanksAndTagsGetsFourVertices) {
    auto label = Label("Go <color=#FF0000>Shop</color>\nnow", {0, 0, 600, 200});
    const TextLayout& layout = label->layout();
    ASSERT_EQ(layout.quads.size(), 10u);  // G o S h o p \n n o w
    EXPECT_EQ(layout.vertices.size(), 40u);
    EXPECT_EQ(layout.quads[2].code, U'S');
    EXPECT_EQ(layout.quads[2].color, (Color{1, 0, 0, 1}));
    EXPECT_EQ(layout.quads[6].color, (Color{1, 1, 1, 1}));
    EXPECT_EQ(layout.quads[6].rect.width, 0);  // the line break draws nothing
    EXPECT_EQ(layout.lines.size(), 2u);
    EXPECT_GT(layout.quads[1].rect.y, layout.quads[7].rect.y + 30);  // "now" is on the next line
    // Vertex order per quad: top left, top right, bottom right, bottom left.
    const Rect& g = layout.quads[0].rect;
    EXPECT_EQ(layout.vertices[0], Vector2(g.x, g.y + g.height));
    EXPECT_EQ(layout.vertices[2], Vector2(g.x + g.width, g.y));
}

TEST_F(UiText, TagsThatDoNotParseStayAsText) {
    struct Case {
        std::string text;
        std::size_t quads;
    };
    // None of these texts holds a blank, so a tag shown as text adds one quad per character:
    // "<color=nocolour>" is 16 and "ab" 2, which makes 18.
    const Case cases[] = {
        {"<color=red>ab</color>", 2}, {"<color=#0F08>ab</color>", 2},
        {"<color=nocolour>ab", 18},  // the tag is shown
        {"ab</color>", 10},          // nothing to close
        {"a<color=#FF0000", 15},     // never closed
        {"<b>a</b><i>b</i>", 2},
    };
    for (const Case& c : cases) {
        auto label = Label(c.text, {0, 0, 2000, 200}, 20);
        EXPECT_EQ(label->layout().quads.size(), c.quads) << c.text;
    }
    auto plain = Label("<color=red>ab</color>", {0, 0, 2000, 200}, 20);
    plain->SetSupportRichText(false);
    EXPECT_EQ(plain->layout().quads.size(), 21u);
}

TEST_F(UiText, ArialMapsToItsMetricTwin) {
    // Advance widths of H, e, l, l, o in Arial: 0.722 + 0.556 + 0.222 + 0.222 + 0.556 em.
    auto label = Label("Hello", {0, 0, 100, 100}, 100);
    // 100 wide: preferred height is at that width, so three lines; preferred width has no limit.
    EXPECT_EQ(label->layout().lines.size(), 0u);  // not even one line fits 100 high
    EXPECT_NEAR(label->preferredWidth(), 227.8f, 1.5f);
    // One line is 2288 / 2048 of the size, about 111.7: too tall for the box of 100, but not for
    // the 120 set below. At 100 wide the word breaks between letters, since "H" takes 72.2 and
    // "He" 127.8; at 300 it fits on one line.
    const float lineHeight = 100 * (1854.0f + 434.0f) / 2048.0f;
    EXPECT_NEAR(label->preferredHeight(), 3 * lineHeight, 1.0f);
    label->rectTransform().SetSizeDelta({300, 120});
    EXPECT_NEAR(label->preferredHeight(), lineHeight, 1.0f);
    EXPECT_EQ(label->layout().lines.size(), 1u);
}

TEST_F(UiText, TheNineAlignmentsPlaceTheInkInsideTheRectangle) {
    const Rect box{100, 100, 400, 300};
    for (int a = 0; a < 9; ++a) {
        auto label = Label("Hi", box);
        label->SetAlignment(static_cast<TextAnchor>(a));
        const Rect area = label->rectTransform().rect();
        const Rect ink = Bounds(label->layout());
        // The anchor values run row by row from the top left: 5 gives column 2 and row 1, the
        // right edge at middle height.
        const int column = a % 3;
        const int row = a / 3;
        const float left = ink.x - area.x;
        const float right = area.max().x - ink.max().x;
        const float top = area.max().y - ink.max().y;
        const float bottom = ink.y - area.y;
        EXPECT_GE(left, -1) << a;
        EXPECT_GE(bottom, -1) << a;
        EXPECT_GE(right, -1) << a;
        EXPECT_GE(top, -1) << a;
        // Each entry must be near zero for its alignment: the margin at the aligned edge or, when
        // centred, the difference of both margins. The vertical limit is wider because the ink
        // does not fill the line's height.
        const float horizontal[] = {left, left - right, right};
        const float vertical[] = {top, top - bottom, bottom};
        EXPECT_LT(std::abs(horizontal[column]), 6) << a;
        EXPECT_LT(std::abs(vertical[row]), 15) << a;
        GameObject* object = &label->gameObject();
        DestroyImmediate(*object);
    }
}

TEST_F(UiText, WrappingOverflowTruncationAndBestFit) {
    const std::string words = "one two three four five six seven eight nine ten";
    auto label = Label(words, {0, 0, 200, 100}, 30);
    const Rect area = label->rectTransform().rect();

    // Wrapped at word breaks inside the width; lines that do not fit the height are dropped.
    const std::size_t lineHeight = 34;  // 30 px Liberation Sans: about 33.5
    // Integer division gives 2. Three lines would need about 100.5, just over the height, so the
    // line height is rounded up: 100 / 33 would be 3.
    EXPECT_EQ(label->layout().lines.size(), 100 / lineHeight);
    EXPECT_LE(Bounds(label->layout()).max().x, area.max().x + 0.5f);
    EXPECT_LT(label->layout().quads.size(), 39u);
    const std::size_t truncatedLines = label->layout().lines.size();
    EXPECT_GT(label->preferredHeight(), 100);

    label->SetVerticalOverflow(VerticalWrapMode::Overflow);
    EXPECT_EQ(label->layout().quads.size(), 39u);
    EXPECT_GT(label->layout().lines.size(), truncatedLines);
    EXPECT_LT(Bounds(label->layout()).y, area.y);

    label->SetHorizontalOverflow(HorizontalWrapMode::Overflow);
    EXPECT_EQ(label->layout().lines.size(), 1u);
    EXPECT_GT(Bounds(label->layout()).max().x, area.max().x);
    EXPECT_NEAR(label->preferredWidth(), label->layout().lines[0].width, 0.01);

    // Best fit: the largest size at which everything fits.
    label->SetHorizontalOverflow(HorizontalWrapMode::Wrap);
    label->SetVerticalOverflow(VerticalWrapMode::Truncate);
    label->SetResizeTextForBestFit(true);
    label->m_resizeTextMinSize = 5;
    label->m_resizeTextMaxSize = 60;
    const TextLayout& fitted = label->layout();
    EXPECT_EQ(fitted.quads.size(), 39u);
    EXPECT_LT(fitted.fontSize, 30);
    EXPECT_GT(fitted.fontSize, 10);
    label->SetText("Hi");
    // Two letters still fit at the top of the range, so the maximum decides, even above the font
    // size of 30 the label was given.
    EXPECT_EQ(label->layout().fontSize, 60);
}

TEST_F(UiText, ChineseFallsBackAndMissingCharactersAreLoggedOnceAndSkipped) {
    ScopedLogCapture log;
    // The quads are the two Chinese characters, A, the missing character and B; the blank has
    // none. \U takes exactly eight hex digits, so the B after it is a character of its own.
    auto label = Label("金币 A\U000F0123B", {0, 0, 600, 100});
    const TextLayout& layout = label->layout();
    ASSERT_EQ(layout.quads.size(), 5u);
    EXPECT_GT(layout.quads[0].rect.width, 10);
    EXPECT_NE(layout.quads[0].face, layout.quads[2].face);
    EXPECT_EQ(layout.quads[3].face, -1);
    EXPECT_EQ(layout.quads[3].rect.width, 0);
    EXPECT_GT(layout.quads[4].rect.width, 10);
    label->SetText("\U000F0123");
    label->layout();
    EXPECT_EQ(log.Count("U+F0123"), 1u);
}

TEST_F(UiText, DegenerateSettingsAndBytesLayOutWithoutHarm) {
    struct Case {
        const char* what;
        std::string text;
        Vector2 size;
        int fontSize;
        float lineSpacing;
        std::size_t quads;  // expected count
    };
    // The broken bytes are written as two literals because \xC3 would take the following b as a
    // further hex digit. Each bad byte gets its own quad, which makes four with a and b. The size
    // of 100000 must be limited by the layout, since a line that tall would not fit into 5000.
    const Case cases[] = {
        {"no room", "abc", {0, 0}, 20, 1, 0},
        {"negative room", "abc", {-50, -50}, 20, 1, 0},
        {"font size 0", "abc", {300, 100}, 0, 1, 0},
        {"font size beyond the largest", "a", {5000, 5000}, 100000, 1, 1},
        {"no line spacing", "a\nb\nc", {300, 100}, 20, 0, 5},
        {"broken bytes",
         "a\xFF\xC3"
         "b",
         {300, 100},
         20,
         1,
         4},
        {"only line breaks", "\n\n", {300, 100}, 20, 1, 2},
        {"blanks only", "   \t", {300, 100}, 20, 1, 0},
    };
    for (const Case& c : cases) {
        auto label = Label(c.text, {0, 0, 10, 10}, c.fontSize);
        label->rectTransform().SetSizeDelta(c.size);
        label->m_lineSpacing = c.lineSpacing;
        EXPECT_EQ(label->layout().quads.size(), c.quads) << c.what;
        EXPECT_EQ(label->layout().vertices.size(), 4 * c.quads) << c.what;
        DestroyImmediate(label->gameObject());
    }
}

TEST(HtmlColor, NamesAndHexForms) {
    struct Case {
        const char* text;
        std::optional<Color> color;
    };
    // A single digit stands for a doubled one, so 8 becomes 0x88. Four digits include alpha:
    // "#FF00" is yellow with alpha 0.
    const Case cases[] = {
        {"red", Color{1, 0, 0, 1}},
        {"#F00", Color{1, 0, 0, 1}},
        {"#F008", Color{1, 0, 0, 0x88 / 255.0f}},
        {"#00FF00", Color{0, 1, 0, 1}},
        {"#0000FF80", Color{0, 0, 1, 0x80 / 255.0f}},
        {"FF0000", std::nullopt},
        {"#FF00", Color{1, 1, 0, 0}},
        {"#GG0000", std::nullopt},
        {"#12345", std::nullopt},
        {"", std::nullopt},
        {"nocolour", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ParseHtmlColor(c.text), c.color) << c.text;
    }
    // 0.5 * 255 is 127.5, rounded up to 128 or hex 80; alpha is left out.
    EXPECT_EQ(ToHtmlRgb({1, 0.5f, 0, 1}), "FF8000");
}

}  // namespace
}  // namespace engine::testing
