/*
 * Draws small textures of known texels with Graphics::Blit and compares the result byte for byte.
 * Picture turns a list of texels into an image and TexelsOf turns a texture back into such a list,
 * so a case can state its input and output in the same form. The tests go from plain copies and
 * scaling through sprite atlases and material passes to rejected calls, which must leave the
 * destination untouched.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/content.h"
#include "platform/render.h"

namespace engine {
namespace {

using Texel = std::array<std::uint8_t, 4>;
using Texels = std::vector<Texel>;  // rows top to bottom

const Texel A{255, 0, 0, 255}, B{0, 255, 0, 255}, C{0, 0, 255, 255}, D{10, 20, 30, 40};

Texel Grey(std::uint8_t level) {
    return {level, level, level, 255};
}

RgbaImage Picture(int width, const Texels& texels) {
    RgbaImage image;
    image.width = width;
    // Assumes that the texel count is a multiple of width: six texels at width 2 give a height of
    // 3.
    image.height = static_cast<int>(texels.size()) / width;
    for (const Texel& texel : texels) {
        image.pixels.insert(image.pixels.end(), texel.begin(), texel.end());
    }
    return image;
}

Texels TexelsOf(const Texture& texture) {
    Texels texels;
    const std::vector<std::uint8_t>& bytes = texture.pixels();
    // Four bytes make one texel, so the byte count has to be a multiple of 4.
    for (std::size_t i = 0; i < bytes.size(); i += 4) {
        texels.push_back({bytes[i], bytes[i + 1], bytes[i + 2], bytes[i + 3]});
    }
    return texels;
}

TEST(RenderBlit, CopiesAndScalesAsTheSourcesFilterSays) {
    struct Case {
        const char* what;
        int sourceWidth;
        Texels source;
        int destWidth, destHeight;
        Texels expected;
        FilterMode filter = FilterMode::Point;
    };
    // The bilinear results match sampling at (x + 0.5) * source / dest - 0.5 and mixing the
    // neighbours. From width 2 to 4, x = 1 lands on 0.25, and 0.25 * 255 = 63.75 rounds to 64; x =
    // 0 lands on -0.25 and clamps to the edge.
    const FilterMode bilinear = FilterMode::Bilinear;
    // The point results match taking the source texel under the destination pixel's centre, (x +
    // 0.5) * source / dest rounded down. From width 4 to 2 that gives 1 and 3, hence B and D; from
    // 3 to 2 it gives 0.75 and 2.25, hence A and C.
    const std::vector<Case> cases = {
        {"same size", 2, {A, B, C, D}, 2, 2, {A, B, C, D}},
        {"twice the size", 2, {A, B, C, D}, 4, 4, {A, A, B, B, A, A, B, B, C, C, D, D, C, C, D, D}},
        {"half the width", 4, {A, B, C, D}, 2, 1, {B, D}},
        {"three to two", 3, {A, B, C}, 2, 1, {A, C}},
        {"stretched one way, squeezed the other", 2, {A, B, C, D, A, B}, 4, 1, {C, C, D, D}},
        {"one pixel everywhere", 1, {D}, 3, 2, {D, D, D, D, D, D}},
        {"bilinear, same size", 2, {A, B, C, D}, 2, 2, {A, B, C, D}, bilinear},
        {"bilinear, twice the width (edges clamp)",
         2,
         {Grey(0), Grey(255)},
         4,
         1,
         {Grey(0), Grey(64), Grey(191), Grey(255)},
         bilinear},
        {"bilinear, twice the height",
         1,
         {Grey(0), Grey(255)},
         1,
         4,
         {Grey(0), Grey(64), Grey(191), Grey(255)},
         bilinear},
        {"bilinear, half the width",
         4,
         {Grey(0), Grey(100), Grey(200), Grey(250)},
         2,
         1,
         {Grey(50), Grey(225)},
         bilinear},
        {"bilinear, four to one",
         2,
         {Grey(0), Grey(100), Grey(200), Grey(40)},
         1,
         1,
         {Grey(85)},
         bilinear},
    };
    for (const Case& c : cases) {
        RenderTexture source(Picture(c.sourceWidth, c.source));
        source.filterMode = c.filter;
        RenderTexture dest(c.destWidth, c.destHeight);
        dest.Clear({0.5f, 0.5f, 0.5f, 0.5f});  // every pixel is overwritten, alpha too
        Graphics::Blit(source, dest);
        EXPECT_EQ(TexelsOf(dest), c.expected) << c.what;
        EXPECT_EQ(TexelsOf(source), c.source) << c.what;
    }
}

TEST(RenderBlit, CopiesFromSpriteAtlases) {
    const auto atlas =
        SpriteAtlas::Decode("atlas", EncodePng(Picture(2, {A, B, C, D})), {{"b", {1, 0, 1, 1}}});
    RenderTexture dest(2, 2);
    // The sprite "b" covers one texel, yet the blit copies the whole 2 by 2 atlas.
    Graphics::Blit(*atlas, dest);
    EXPECT_EQ(TexelsOf(dest), (Texels{A, B, C, D}));
}

TEST(RenderBlit, EachPassOfAMaterialShadesEveryPixel) {
    Material material("Effects", {TintPass({0.5f, 1, 0, 0.5f}), GrayscalePass(), InvertPass()});
    const ShaderPass wild{"Wild", [](const Color&) {
                              return Color{std::nanf(""), INFINITY, -1, 2};
                          }};
    EXPECT_EQ(material.AddPass(wild), 3);
    ASSERT_EQ(material.passCount(), 4);
    EXPECT_EQ(material.FindPass("Grayscale"), 1);
    EXPECT_EQ(material.FindPass("Blur"), -1);
    const Texels source{{200, 100, 50, 255}, {255, 0, 0, 78}, {0, 255, 0, 255}, {0, 100, 255, 10}};
    // Tint multiplies each channel, alpha too: 200 * 0.5 = 100, and 255 * 0.5 = 127.5 is rounded
    // to 128. Grayscale weighs red, green and blue unequally; both it and invert keep alpha as it
    // is.
    const std::map<int, Texels> expected = {
        {0, {{100, 100, 0, 128}, {128, 0, 0, 39}, {0, 255, 0, 128}, {0, 100, 0, 5}}},
        {1, {{124, 124, 124, 255}, {76, 76, 76, 78}, {150, 150, 150, 255}, {88, 88, 88, 10}}},
        {2, {{55, 155, 205, 255}, {0, 255, 255, 78}, {255, 0, 255, 255}, {255, 155, 0, 10}}},
        // Channels outside 0..1 are clamped, and NaN reads as 0.
        {3, {{0, 255, 0, 255}, {0, 255, 0, 255}, {0, 255, 0, 255}, {0, 255, 0, 255}}},
    };
    RenderTexture texture(Picture(2, source));
    for (const auto& [pass, shaded] : expected) {
        RenderTexture dest(2, 2);
        Graphics::Blit(texture, dest, material, pass);
        EXPECT_EQ(TexelsOf(dest), shaded) << "pass " << pass;
    }

    // Through a pass onto itself; then back through it, scaled to the bottom row stretched.
    Graphics::Blit(texture, texture, material, 2);
    EXPECT_EQ(TexelsOf(texture), expected.at(2));
    RenderTexture wide(4, 1);
    // Inverting twice restores the source values. The single row's centre falls at 0.5 * 2 = 1, so
    // it reads the second source row, each texel twice.
    Graphics::Blit(texture, wide, material, 2);
    EXPECT_EQ(TexelsOf(wide), (Texels{source[2], source[2], source[3], source[3]}));
}

TEST(RenderBlit, BadCopiesAreRejectedAndLeaveTheDestinationAsItWas) {
    auto gone = std::make_unique<RenderTexture>(1, 1, "gone");
    // Release destroys the texture while gone still owns the C++ object, so released is a handle
    // that was once valid, unlike the empty Ref in the first case.
    const Ref<Texture> released = *gone;
    gone->Release();
    RenderTexture source(Picture(1, {A}));
    RenderTexture dest(Picture(1, {B}));
    Material material("Effects", {InvertPass()});
    Material failing(
        "Failing",
        {{"Throws", [](const Color&) -> Color { throw std::runtime_error("shader fault"); }}});
    struct Case {
        const char* what;
        std::function<void()> blit;
        std::string message;
    };
    const std::vector<Case> invalid = {
        {"absent source", [&] { Graphics::Blit(Ref<Texture>(), dest); }, "source"},
        {"destroyed source", [&] { Graphics::Blit(released, dest, material, 0); }, "source"},
        {"absent dest", [&] { Graphics::Blit(source, Ref<RenderTexture>()); }, "destination"},
        {"absent material", [&] { Graphics::Blit(source, dest, Ref<Material>(), 0); }, "material"},
    };
    for (const Case& c : invalid) {
        try {
            c.blit();
            ADD_FAILURE() << c.what << " was accepted";
        } catch (const std::invalid_argument& error) {
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
        }
        EXPECT_EQ(TexelsOf(dest), (Texels{B})) << c.what;
    }
    // The material has one pass, so 0 is the sole valid index; -1 and 1 are its nearest
    // neighbours.
    for (int pass : {-1, 1, 7}) {
        try {
            Graphics::Blit(source, dest, material, pass);
            ADD_FAILURE() << "pass " << pass << " was accepted";
        } catch (const std::out_of_range& error) {
            EXPECT_NE(std::string(error.what()).find("Effects has no pass " + std::to_string(pass)),
                      std::string::npos)
                << error.what();
        }
        EXPECT_EQ(TexelsOf(dest), (Texels{B}));
    }
    // The shader's own exception reaches the caller, with dest still holding B.
    EXPECT_THROW(Graphics::Blit(source, dest, failing, 0), std::runtime_error);
    EXPECT_EQ(TexelsOf(dest), (Texels{B}));
    EXPECT_THROW(Material("Empty", {{"NoFunction", {}}}), std::invalid_argument);
    EXPECT_THROW(RenderTexture(RgbaImage{}), std::invalid_argument);
}

}  // namespace
}  // namespace engine
