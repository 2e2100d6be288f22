/*
 * Checks a cache that turns a glyph's coverage bytes into fixed-point alphas under two given
 * alphas and notes the inked columns of each row. Get returns the stored entry or adds one, and
 * Trim, meant for the time between frames, empties the cache once it is over its limit.
 */
#include "platform/render/glyph_alphas.h"

#include <gtest/gtest.h>

#include <deque>
#include <vector>

#include "platform/render/span_blend.h"

namespace engine::testing {
namespace {

// The height follows from the data: 16 bytes at width 4 make 4 rows. The number of bytes must be a
// multiple of the width, as the division drops a remainder.
GlyphImage Glyph(int width, std::vector<std::uint8_t> coverage) {
    GlyphImage glyph;
    glyph.width = width;
    glyph.height = static_cast<int>(coverage.size()) / width;
    glyph.coverage = std::move(coverage);
    return glyph;
}

TEST(GlyphAlphas, EachPixelIsItsCoverageUnderBothAlphasAndEachRowKnowsItsInkedColumns) {
    const GlyphImage glyph = Glyph(4, {0, 0, 0, 0,      //
                                       0, 255, 128, 0,  //
                                       7, 0, 0, 1,      //
                                       0, 0, 0, 255});
    GlyphAlphas cache;
    const GlyphAlphas::Image& image = cache.Get(glyph, 0.9f, 0.5f);
    ASSERT_EQ(image.alphas.size(), glyph.coverage.size());
    for (std::size_t i = 0; i < glyph.coverage.size(); ++i) {
        EXPECT_EQ(image.alphas[i], FixedAlpha(0.9f * (glyph.coverage[i] / 255.0f * 0.5f))) << i;
    }
    struct Row {
        int first, last;
    };
    // Row 2's last pixel: coverage 1 under 0.45 rounds to no alpha, so it counts as blank.
    const Row rows[] = {{0, 0}, {1, 3}, {0, 1}, {3, 4}};
    for (std::size_t y = 0; y < 4; ++y) {
        // first is inclusive and last exclusive, so ink in columns 1 and 2 gives 1 and 3. A blank
        // row is told by last being 0, and its first is not checked.
        if (rows[y].first < rows[y].last) {
            EXPECT_EQ(image.first[y], rows[y].first) << "row " << y;
        }
        EXPECT_EQ(image.last[y], rows[y].last) << "row " << y;
    }
}

TEST(GlyphAlphas, OneEntryForEachGlyphAndAlphasAndBoundedBetweenFrames) {
    const GlyphImage a = Glyph(1, {200});
    const GlyphImage b = Glyph(1, {200});
    GlyphAlphas cache;
    const GlyphAlphas::Image* first = &cache.Get(a, 1, 1);
    EXPECT_EQ(&cache.Get(a, 1, 1), first);
    EXPECT_NE(&cache.Get(a, 0.5f, 1), first);
    EXPECT_NE(&cache.Get(a, 1, 0.5f), first);
    // b has the same pixels as a but is another object, and it gets its own entry.
    EXPECT_NE(&cache.Get(b, 1, 1), first);
    EXPECT_EQ(cache.size(), 4u);
    cache.Trim();  // under the limit: kept
    EXPECT_EQ(cache.size(), 4u);

    // A deque does not move its elements as it grows, so each glyph keeps its own address.
    std::deque<GlyphImage> many;
    while (cache.size() <= GlyphAlphas::kLimit) {
        cache.Get(many.emplace_back(Glyph(1, {9})), 1, 1);
    }
    // One entry over the limit drops all of them, not just the surplus.
    cache.Trim();
    EXPECT_EQ(cache.size(), 0u);
}

}  // namespace
}  // namespace engine::testing
