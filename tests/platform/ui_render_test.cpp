/*
 * Renders canvases to pictures and checks single pixels, counts of inked pixels and the record of
 * drawn elements that a render can fill. The fixture sets a 640 x 480 screen; its Picture helper
 * also sends the image through a PNG file, so those tests cover writing and reading as well.
 * Element rectangles count y from the bottom while picture rows count from the top, hence the
 * flips by height - 1 - y. The last test covers PNG errors without any UI.
 */
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <tuple>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/render.h"
#include "support/test_paths.h"
#include "support/ui_fixture.h"

namespace engine::testing {
namespace {

std::filesystem::path PictureFolder() {
    std::filesystem::path folder = test_paths::TempRoot() / "ui_render";
    std::filesystem::create_directories(folder);
    return folder;
}

// Alpha is not compared. The tolerance of 0.02 is about 5 steps of an 8-bit channel, which leaves
// room for rounding.
bool Near(const Color& a, const Color& b, float tolerance = 0.02f) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
           std::abs(a.b - b.b) <= tolerance;
}

class UiRender : public UiTest {
  protected:
    UiRender() { events.SetScreenSize(640, 480); }

    // Renders, writes the picture (left for a look when a test fails) and reads it back.
    RgbaImage Picture(const std::string& name) {
        const auto path = PictureFolder() / (name + ".png");
        // Written before anything is checked, so the file is there even when an expectation fails
        // later.
        WritePng(UiRenderer(engine).Render(), path);
        return ReadPng(path);
    }
    // A pixel by screen coordinates with y up from the bottom, as the UI counts them.
    static Color Pixel(const RgbaImage& picture, int x, int y) {
        // At a height of 480, y = 385 is row 94 from the top.
        return picture.At(x, picture.height - 1 - y);
    }

    const Color grey{0.25f, 0.25f, 0.25f, 1};
    const Color red{1, 0, 0, 1};
    const Color green{0, 1, 0, 1};
};

TEST_F(UiRender, APanelWithABarATextAndAMaskedChild) {
    auto panel = Box("Panel", {20, 20, 600, 440});
    panel->SetColor(grey);
    auto bar = Box("Bar", panel->gameObject(), {50, 350, 400, 30});
    bar->SetColor(red);
    bar->SetFillAmount(0.5f);
    auto label = Box<Text>("Label", panel->gameObject(), {50, 200, 300, 100});
    label->SetText("Hello");
    label->SetFontSize(40);
    auto mask = Box("Mask", panel->gameObject(), {400, 50, 150, 100});
    mask->SetColor(grey);
    mask->gameObject().AddComponent<RectMask2D>();
    // Lies at 370..670 by 20..320 on the screen, larger than the mask on all four sides, so each
    // edge of the clip can be tested.
    Box("Big", mask->gameObject(), {-50, -50, 300, 300})->SetColor(green);

    const RgbaImage picture = Picture("panel");
    ASSERT_EQ(picture.width, 640);
    ASSERT_EQ(picture.height, 480);
    // The bar: half of 400 from its left edge at 20 + 50.
    int barWidth = 0;
    // Row 385 runs through the middle of the bar, which spans y from 370 to 400. Half filled it
    // covers x from 70 to 269, and 270 already shows the panel.
    for (int x = 0; x < 640; ++x) {
        barWidth += Near(Pixel(picture, x, 385), red) ? 1 : 0;
    }
    EXPECT_EQ(barWidth, 200);
    EXPECT_TRUE(Near(Pixel(picture, 70, 385), red));
    EXPECT_TRUE(Near(Pixel(picture, 269, 385), red));
    EXPECT_TRUE(Near(Pixel(picture, 270, 385), grey));
    EXPECT_TRUE(Near(Pixel(picture, 10, 10), {0, 0, 0, 1}));  // outside the panel

    // Text ink: bright pixels inside the label's rectangle, none around it.
    const Rect labelRect{70, 220, 300, 100};
    int inkInside = 0;
    int inkOutside = 0;
    // The scan reaches 20 to 30 pixels past the label on each side, but stays clear of the bar
    // above and the mask to the right.
    for (int y = 200; y < 340; ++y) {
        for (int x = 40; x < 400; ++x) {
            // Asking for both red and green leaves out the grey panel at 0.25 and the pure red and
            // green boxes. Pixel centres, half a pixel in, decide which side of the label's edge a
            // pixel belongs to.
            const bool ink = Pixel(picture, x, y).r > 0.6f && Pixel(picture, x, y).g > 0.6f;
            (labelRect.Contains({x + 0.5f, y + 0.5f}) ? inkInside : inkOutside) += ink ? 1 : 0;
        }
    }
    EXPECT_GT(inkInside, 300);
    EXPECT_EQ(inkOutside, 0);

    // The big child shows only inside the mask at 420..570, 70..170.
    EXPECT_TRUE(Near(Pixel(picture, 420, 70), green));
    EXPECT_TRUE(Near(Pixel(picture, 569, 169), green));
    // One point just outside each edge of the mask, then one further off that the big child would
    // cover if it were not clipped. Only the first pair names its type; the others take it from
    // there.
    for (const auto& [x, y] : {std::pair{419, 100}, {570, 100}, {500, 69}, {500, 170}, {390, 40}}) {
        EXPECT_TRUE(Near(Pixel(picture, x, y), grey)) << x << "," << y;
    }
}

TEST_F(UiRender, SortingOrderGroupAlphaAndSprites) {
    // A second canvas made later but sorted below the first.
    auto below = GameObject::Create("Below", nullptr, TransformKind::Rect);
    below->AddComponent<Canvas>()->SetSortingOrder(-1);
    Box("Red", *below, {0, 0, 100, 100})->SetColor(red);
    Box("Green", {50, 0, 100, 100})->SetColor(green);
    auto faded = Box("Faded", {200, 0, 100, 100});
    // The box is left in its default white, so half alpha over the black background gives 0.5
    // grey.
    faded->gameObject().AddComponent<CanvasGroup>()->SetAlpha(0.5f);

    // A sprite from the 2 x 2 texture's right column: red over blue.
    RgbaImage texture(2, 2, {0, 0, 0, 1});
    // Pixels go row by row from the top, so the right column is red above blue. On the 40 x 40
    // image y = 30 is therefore red and y = 10 blue.
    texture.pixels = {0, 0, 0, 255, 255, 0, 0,   255,  //
                      0, 0, 0, 255, 0,   0, 255, 255};
    auto atlas = SpriteAtlas::Decode("atlas", EncodePng(texture), {{"column", {1, 0, 1, 2}}});
    auto sprite = Box("Sprite", {400, 0, 40, 40});
    sprite->SetSprite(atlas->GetSprite("column"));

    // A square turned 45 degrees about its centre (550, 100): a diamond.
    auto diamond = Box("Diamond", {500, 50, 100, 100});
    diamond->SetColor(red);
    // The anchored position places the pivot, so once the pivot is the centre the position must
    // become (550, 100) to keep the square where it was.
    diamond->rectTransform().SetPivot({0.5f, 0.5f});
    diamond->rectTransform().SetAnchoredPosition({550, 100});
    diamond->rectTransform().SetLocalEulerAngles({0, 0, 45});

    const RgbaImage picture = Picture("order");
    EXPECT_TRUE(Near(Pixel(picture, 550, 100), red));
    // The tips lie 50 x 1.414 = 70.7 from the centre, so 65 above it is still inside. The corner
    // tested next is 45 + 45 = 90 away along the axes, more than 70.7, and stays black.
    EXPECT_TRUE(Near(Pixel(picture, 550, 165), red));          // a tip, beyond the unturned square
    EXPECT_TRUE(Near(Pixel(picture, 505, 55), {0, 0, 0, 1}));  // a corner of the unturned square
    EXPECT_TRUE(Near(Pixel(picture, 25, 50), red));
    EXPECT_TRUE(Near(Pixel(picture, 75, 50), green));  // the higher canvas wins the overlap
    EXPECT_TRUE(Near(Pixel(picture, 250, 50), {0.5f, 0.5f, 0.5f, 1}));
    EXPECT_TRUE(Near(Pixel(picture, 420, 30), red));
    EXPECT_TRUE(Near(Pixel(picture, 420, 10), {0, 0, 1, 1}));

    // Without its atlas the sprite is gone, and the image falls back to its colour.
    atlas.reset();
    EXPECT_TRUE(Near(Pixel(Picture("no-atlas"), 420, 30), {1, 1, 1, 1}));
}

TEST_F(UiRender, TheRecordHoldsEveryDrawnElementWithItsPathAndScreenRectangle) {
    auto panel = Box("Panel", {20, 20, 600, 440});
    auto bar = Box("Bar", panel->gameObject(), {50, 350, 400, 30});
    bar->SetFillAmount(0.25f);
    auto label = Box<Text>("Label", panel->gameObject(), {50, 200, 300, 100});
    label->SetText("Hello");
    label->SetFontSize(40);
    label->SetColor({1, 1, 1, 0.5f});
    // A text with nothing to draw still gets an entry, but one without glyph bounds.
    Box<Text>("Empty", panel->gameObject(), {50, 100, 300, 50});
    auto mask = Box("Mask", panel->gameObject(), {400, 50, 150, 100});
    mask->gameObject().AddComponent<RectMask2D>();
    // The group's alpha reaches down to the big child, which has no group of its own.
    mask->gameObject().AddComponent<CanvasGroup>()->SetAlpha(0.5f);
    Box("Big", mask->gameObject(), {-50, -50, 300, 300});

    DrawRecord record;
    record.elements.resize(3);  // replaced, not added to
    const RgbaImage picture = UiRenderer(engine).Render(record);
    // Asking for a record must not change a single pixel.
    EXPECT_EQ(picture.pixels, UiRenderer(engine).Render().pixels);
    EXPECT_EQ(record.screenWidth, 640);
    EXPECT_EQ(record.screenHeight, 480);
    std::vector<std::string> paths;
    for (const DrawnElement& element : record.elements) {
        paths.push_back(element.path);
    }
    // Parents come before their children and siblings in the order they were made. The indices
    // used below depend on this order.
    ASSERT_EQ(paths, (std::vector<std::string>{"Canvas/Panel", "Canvas/Panel/Bar",
                                               "Canvas/Panel/Label", "Canvas/Panel/Empty",
                                               "Canvas/Panel/Mask", "Canvas/Panel/Mask/Big"}));
    const DrawnElement& barDrawn = record.elements[1];
    EXPECT_EQ(barDrawn.kind, DrawnElement::Kind::Image);
    EXPECT_EQ(barDrawn.rect, (Rect{70, 370, 100, 30}));  // a quarter of 400 is painted
    EXPECT_FALSE(barDrawn.clip);

    const DrawnElement& labelDrawn = record.elements[2];
    EXPECT_EQ(labelDrawn.kind, DrawnElement::Kind::Text);
    EXPECT_EQ(labelDrawn.text, "Hello");
    EXPECT_EQ(labelDrawn.rect, (Rect{70, 220, 300, 100}));
    // Here the alpha comes from the text's colour, for the big child from the group above it: both
    // end up in the same field.
    EXPECT_FLOAT_EQ(labelDrawn.alpha, 0.5f);
    ASSERT_TRUE(labelDrawn.glyphBounds);
    // The characters: inside the rectangle, as wide as a few of them.
    const Rect& glyphs = *labelDrawn.glyphBounds;
    EXPECT_GE(glyphs.x, 70);
    EXPECT_LE(glyphs.max().x, 370);
    EXPECT_GE(glyphs.y, 220);
    EXPECT_LE(glyphs.max().y, 320);
    EXPECT_GT(glyphs.width, 60);
    EXPECT_GT(glyphs.height, 20);

    EXPECT_EQ(record.elements[3].text, "");
    EXPECT_FALSE(record.elements[3].glyphBounds);

    // The masked child: its whole rectangle, the mask's clip and the group's alpha.
    const DrawnElement& big = record.elements[5];
    // The mask starts at (420, 70), and the child 50 to the left and below it. The rectangle is
    // not cut down, since the clip is recorded separately.
    EXPECT_EQ(big.rect, (Rect{370, 20, 300, 300}));
    ASSERT_TRUE(big.clip);
    EXPECT_EQ(*big.clip, (Rect{420, 70, 150, 100}));
    EXPECT_FLOAT_EQ(big.alpha, 0.5f);

    // Through JSON and back unchanged.
    const DrawRecord back = DrawRecord::FromJson(record.ToJson());
    ASSERT_EQ(back.elements.size(), record.elements.size());
    for (std::size_t i = 0; i < back.elements.size(); ++i) {
        const DrawnElement& a = record.elements[i];
        const DrawnElement& b = back.elements[i];
        // Clip and glyph bounds are optional, so an element that lost or gained one on the way
        // would differ here too.
        EXPECT_EQ(std::tie(a.kind, a.path, a.rect, a.alpha, a.clip, a.text, a.glyphBounds),
                  std::tie(b.kind, b.path, b.rect, b.alpha, b.clip, b.text, b.glyphBounds))
            << a.path;
    }
    // Expects only the common base class, so the test does not depend on which error type reports
    // the malformed record.
    EXPECT_THROW(DrawRecord::FromJson(nlohmann::json{{"screen", 1}}), std::exception);
}

TEST_F(UiRender, ATurnedElementIsRecordedByTheScreenRectangleAroundIt) {
    // A square of 100 turned 45 degrees about its centre (300, 200): a diamond 141 wide.
    auto diamond = Box("Diamond", {250, 150, 100, 100});
    diamond->rectTransform().SetPivot({0.5f, 0.5f});
    diamond->rectTransform().SetAnchoredPosition({300, 200});
    diamond->rectTransform().SetLocalEulerAngles({0, 0, 45});
    DrawRecord record;
    UiRenderer(engine).Render(record);
    ASSERT_EQ(record.elements.size(), 1u);
    const Rect& rect = record.elements[0].rect;
    // Half the diagonal, about 70.7, so the rectangle starts near (229.3, 129.3) and is 141.4 wide
    // and high.
    const float half = 50 * std::sqrt(2.0f);
    EXPECT_NEAR(rect.x, 300 - half, 0.01f);
    EXPECT_NEAR(rect.y, 200 - half, 0.01f);
    EXPECT_NEAR(rect.width, 2 * half, 0.01f);
    EXPECT_NEAR(rect.height, 2 * half, 0.01f);
}

TEST_F(UiRender, APictureDrawnIntoAgainIsRedrawnWholeAndFollowsTheScreenSize) {
    // Translucent, and across the rows the renderer draws together, so a row drawn twice or
    // missed shows.
    Box("Glass", {10, 10, 300, 200})->SetColor({0.2f, 0.6f, 1, 0.5f});
    auto label = Box<Text>("Label", {20, 20, 600, 120});
    label->SetText("Rows of text");
    label->SetFontSize(60);

    UiRenderer renderer(engine);
    const RgbaImage fresh = UiRenderer(engine).Render();
    // Starts out green, so any old pixel that is kept or blended with shows up in the comparison.
    RgbaImage picture(640, 480, {0, 1, 0, 1});  // what an earlier frame left
    renderer.RenderInto(picture);
    EXPECT_EQ(picture.pixels, fresh.pixels);
    // A second pass over its own output: without clearing first, the translucent glass would be
    // laid on twice and come out denser.
    renderer.RenderInto(picture);
    EXPECT_EQ(picture.pixels, fresh.pixels);
    // A column of the glass left of the label.
    const std::uint8_t* glass = picture.Texel(15, 479 - 10);
    // The glass covers y from 10 to 209 and the label starts at x = 20, so column 15 must have one
    // colour all the way down. The glass pointer looks into the picture and must not be used after
    // the resize below.
    for (int y = 10; y < 210; ++y) {
        const std::uint8_t* pixel = picture.Texel(15, 479 - y);
        EXPECT_TRUE(std::equal(pixel, pixel + 4, glass)) << "row " << y;
    }

    DrawRecord record;
    record.elements.resize(5);
    events.SetScreenSize(320, 240);
    // The same picture and renderer are reused at the new size: the picture must shrink and the
    // five stale entries give way to the two elements.
    renderer.RenderInto(picture, &record);
    EXPECT_EQ(picture.width, 320);
    EXPECT_EQ(picture.height, 240);
    EXPECT_EQ(picture.pixels, UiRenderer(engine).Render().pixels);
    EXPECT_EQ(record.screenWidth, 320);
    EXPECT_EQ(record.elements.size(), 2u);
}

TEST_F(UiRender, ATurnedLabelDrawsEveryCharacter) {
    auto label = Box<Text>("Label", {120, 190, 400, 100});
    label->SetText("Every character shows");
    label->SetFontSize(36);
    label->SetColor({1, 1, 1, 1});
    // With its centre at the middle of the screen, the label stays in the picture at every angle:
    // upright on its side, its 400 pixels reach from y = 40 to 440.
    label->rectTransform().SetPivot({0.5f, 0.5f});
    label->rectTransform().SetAnchoredPosition({320, 240});
    auto ink = [&] {
        const RgbaImage picture = UiRenderer(engine).Render();
        int pixels = 0;
        for (int y = 0; y < picture.height; ++y) {
            for (int x = 0; x < picture.width; ++x) {
                pixels += picture.At(x, y).r > 0.5f ? 1 : 0;
            }
        }
        return pixels;
    };
    const int upright = ink();
    // Needs enough ink for the shares below to mean something.
    ASSERT_GT(upright, 1000);
    for (float degrees : {30.0f, 90.0f, 180.0f}) {
        label->rectTransform().SetLocalEulerAngles({0, 0, degrees});
        const int turned = ink();
        // Turning changes the pixels along the edges of the letters, so the count may vary between
        // 80 and 125 percent: 1000 pixels may become 801 to 1249.
        EXPECT_GT(turned, upright * 4 / 5) << degrees << " degrees";
        EXPECT_LT(turned, upright * 5 / 4) << degrees << " degrees";
    }
}

TEST(Png, AFailedWriteLeavesNoFileAndABadFileIsRefused) {
    const auto folder = PictureFolder();
    // The folder in between is never created, so the file cannot be opened.
    const auto missing = folder / "no-such-folder" / "x.png";
    EXPECT_THROW(WritePng(RgbaImage(4, 4, {1, 0, 0, 1}), missing), std::runtime_error);
    EXPECT_FALSE(std::filesystem::exists(missing));

    const auto notPng = folder / "not.png";
    // The unnamed stream is closed at the end of this statement, so the text is on disk before it
    // is read.
    std::ofstream(notPng) << "hello";
    EXPECT_THROW(ReadPng(notPng), std::runtime_error);

    const auto good = folder / "tiny.png";
    WritePng(RgbaImage(3, 2, {0, 0, 1, 1}), good);
    const RgbaImage back = ReadPng(good);
    EXPECT_EQ(back.width, 3);
    // The last pixel of a 3 x 2 picture; x = 3 is the first column outside it.
    EXPECT_EQ(back.At(2, 1), (Color{0, 0, 1, 1}));
    EXPECT_THROW(back.At(3, 0), std::out_of_range);
}

}  // namespace
}  // namespace engine::testing
