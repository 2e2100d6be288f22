/*
 * Compares the span blending routines with a floating-point reference, byte by byte. Both start
 * from copies of the same generated row, so any difference comes from the blending alone. The
 * colours and alphas are combined into a grid that includes values outside 0 to 1, and the lengths
 * fall on and around block edges. Partly transparent results may differ by 1, while fills and the
 * conversion of alpha must match exactly.
 */
#include "platform/render/span_blend.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <vector>

namespace engine::testing {
namespace {

// The renderer's blend in floating point, as it was before spans: straight-alpha source over the
// target, channels clamped to 0..1 and every result rounded to a byte.
void FloatBlend(std::uint8_t* p, const Color& src) {
    // A colour with no alpha leaves all four bytes as they were, the target's alpha included.
    if (src.a <= 0) {
        return;
    }
    const float a = std::min(src.a, 1.0f);
    const float keep = 1 - a;
    const float channels[3] = {src.r, src.g, src.b};
    for (int i = 0; i < 3; ++i) {
        const float out =
            std::clamp(channels[i], 0.0f, 1.0f) * 255.0f * a + static_cast<float>(p[i]) * keep;
        // Adding a half before the cast rounds to nearest, as the sum is never negative. A channel
        // of 1 at alpha 0.5 over 100 gives 127.5 + 50 = 177.5, stored as 178.
        p[i] = static_cast<std::uint8_t>(out + 0.5f);
    }
    // The source counts as 255 here and is weighted by alpha once, so anything blended over an
    // opaque pixel leaves it opaque.
    p[3] = static_cast<std::uint8_t>(a * 255.0f + static_cast<float>(p[3]) * keep + 0.5f);
}

// The alpha of 1 in these entries is not used; the tests take the three channels and put in each
// value of kAlphas.
const std::array<Color, 7> kColors = {{{0, 0, 0, 1},
                                       {1, 1, 1, 1},
                                       {0.5f, 0.25f, 0.75f, 1},
                                       {0.196f, 0.4f, 0.804f, 1},
                                       {1.4f, -0.2f, 0.999f, 1},  // clamped
                                       {0.002f, 0.998f, 0.5f, 1},
                                       {0.857f, 0.4f, 0.143f, 1}}};
// Several values lie close to a rounding edge of FixedAlpha: 0.001 becomes 0 and 0.002 becomes 1,
// while 0.998 becomes 255 and 0.999 becomes 256.
const std::array<float, 14> kAlphas = {-0.5f, 0,      0.001f, 0.002f, 0.004f, 0.1f,   0.25f,
                                       0.5f,  0.501f, 0.8f,   0.9f,   0.998f, 0.999f, 1.7f};

// A row of count pixels whose bytes run through every value, each channel its own way.
std::vector<std::uint8_t> Backdrop(std::size_t count, int seed) {
    std::vector<std::uint8_t> row(count * 4);
    for (std::size_t i = 0; i < row.size(); ++i) {
        // 37 is odd, so 256 bytes in a row take each value once. A single channel sees 64 of them,
        // and seeds 0 to 3 shift it through the other three sets, so rows of 64 pixels or more
        // cover all values per channel.
        row[i] = static_cast<std::uint8_t>((i * 37 + static_cast<std::size_t>(seed) * 101) % 256);
    }
    return row;
}

int MaxDifference(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
    int most = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // The bytes are widened to int before subtracting, so a negative difference does not wrap.
        // The loop follows a, so b must be at least as long.
        most = std::max(most, std::abs(a[i] - b[i]));
    }
    return most;
}

// Spans of every length around the 16-pixel blocks, over backdrops of every byte value, stay
// within 1 of the float blend per channel; opaque and invisible colours match it exactly.
TEST(SpanBlend, ASpanMatchesTheFloatBlendWithinOnePerChannel) {
    for (const Color& base : kColors) {
        for (float alpha : kAlphas) {
            const Color color{base.r, base.g, base.b, alpha};
            // One blender serves all lengths and backdrops of its colour, so a call to Blend must
            // not affect the next one.
            const SpanBlender blender(SpanColor::Of(color));
            for (std::size_t count : {1u, 2u, 15u, 16u, 17u, 31u, 64u, 67u}) {
                for (int seed = 0; seed < 8; ++seed) {
                    std::vector<std::uint8_t> expected = Backdrop(count, seed);
                    std::vector<std::uint8_t> actual = expected;
                    for (std::size_t i = 0; i < count; ++i) {
                        FloatBlend(&expected[i * 4], color);
                    }
                    blender.Blend(actual.data(), count);
                    const int most = MaxDifference(expected, actual);
                    // At or below 0 nothing is drawn, and from 1 upwards the colour replaces the
                    // pixel, so neither case leaves room for a rounding difference. The alpha of
                    // 1.7 counts as opaque.
                    const bool exact = alpha <= 0 || alpha >= 1;
                    EXPECT_LE(most, exact ? 0 : 1)
                        << "colour " << color.r << "," << color.g << "," << color.b << " alpha "
                        << alpha << ", " << count << " pixels";
                }
            }
        }
    }
}

// A glyph's row: the colour's alpha times each pixel's own coverage, every coverage value in one
// row, of an even and an odd length.
TEST(SpanBlend, PixelsUnderCoverageMatchTheFloatBlendWithinOnePerChannel) {
    for (const Color& base : kColors) {
        for (float alpha : kAlphas) {
            const Color color{base.r, base.g, base.b, alpha};
            const SpanColor span = SpanColor::Of(color);
            for (std::size_t count : {256u, 255u, 1u}) {
                for (int seed = 0; seed < 4; ++seed) {
                    std::vector<std::uint8_t> expected = Backdrop(count, seed);
                    std::vector<std::uint8_t> actual = expected;
                    std::vector<std::uint16_t> alphas(count);
                    for (std::size_t i = 0; i < count; ++i) {
                        Color covered = color;
                        // Coverage is applied before any clamping: alpha 1.7 under coverage 128
                        // gives about 0.853, not the 0.502 it would give if clamped first. Alpha
                        // 0.5 there gives about 0.251, which FixedAlpha turns into 64.
                        covered.a *=
                            static_cast<float>((i + static_cast<std::size_t>(seed)) % 256) / 255.0f;
                        FloatBlend(&expected[i * 4], covered);
                        alphas[i] = FixedAlpha(covered.a);
                    }
                    // The colour bytes are shared by the whole row and the alphas come one per
                    // pixel, already multiplied by coverage.
                    BlendPixels(actual.data(), alphas.data(), count, span.rgba);
                    EXPECT_LE(MaxDifference(expected, actual), 1)
                        << "alpha " << alpha << ", " << count << " pixels";
                }
            }
        }
    }
}

TEST(SpanBlend, AFillSetsEveryPixelOfTheSpanAndNoOther) {
    const std::uint8_t rgba[4] = {1, 2, 3, 4};
    for (std::size_t count : {0u, 1u, 15u, 16u, 17u, 40u}) {
        // One spare pixel lies on either side of the span. Its bytes hold 9, a value the fill
        // colour does not contain, so a write past either end shows up. With a count of 0 the
        // whole row must stay 9.
        std::vector<std::uint8_t> row(count * 4 + 8, 9);
        FillSpan(row.data() + 4, count, rgba);
        for (std::size_t i = 0; i < row.size(); ++i) {
            const bool inside = i >= 4 && i < 4 + count * 4;
            // The span starts at byte 4, a multiple of the pixel size, so i % 4 is the channel
            // inside it too.
            EXPECT_EQ(row[i], inside ? rgba[i % 4] : 9) << count << " pixels, byte " << i;
        }
    }
}

// The scale runs from 0 to 256, so full alpha does not fit in a byte and the result is 16 bits
// wide. 0.8 gives 204.8 and rounds to 205, a half rounds up, and NaN counts as invisible.
TEST(SpanBlend, FixedAlphaRoundsAndClamps) {
    struct Case {
        float alpha;
        std::uint16_t fixed;
    };
    for (const Case& c : {Case{-1, 0}, Case{0, 0}, Case{0.5f / 256, 1}, Case{0.4f / 256, 0},
                          Case{0.5f, 128}, Case{0.8f, 205}, Case{1, 256}, Case{3, 256},
                          Case{std::numeric_limits<float>::quiet_NaN(), 0}}) {
        EXPECT_EQ(FixedAlpha(c.alpha), c.fixed) << c.alpha;
    }
}

}  // namespace
}  // namespace engine::testing
