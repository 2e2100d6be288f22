/*
 * Caches glyph coverage converted to alphas ready for blending. Get looks up the glyph's address
 * with the two alphas; on a miss it fills a 256-entry table, maps each pixel through it and notes
 * the span of visible columns in each row.
 */
#include "platform/render/glyph_alphas.h"

#include <bit>
#include <functional>

#include "platform/render/span_blend.h"

namespace engine {

void CoverageAlphas(float colorAlpha, float groupAlpha, std::uint16_t alphas[256]) {
    for (int coverage = 0; coverage < 256; ++coverage) {
        alphas[coverage] =
            FixedAlpha(colorAlpha * (static_cast<float>(coverage) / 255.0f * groupAlpha));
    }
}

std::size_t GlyphAlphas::KeyHash::operator()(const Key& key) const {
    // The bits of the two floats fill the halves of one 64-bit word; the multiplication spreads
    // them before they meet the pointer's hash.
    const std::size_t alphas =
        (static_cast<std::size_t>(std::bit_cast<std::uint32_t>(key.colorAlpha)) << 32) ^
        std::bit_cast<std::uint32_t>(key.groupAlpha);
    return std::hash<const void*>()(key.glyph) ^ (alphas * 0x9E3779B97F4A7C15ull);
}

const GlyphAlphas::Image& GlyphAlphas::Get(const GlyphImage& glyph, float colorAlpha,
                                           float groupAlpha) {
    // An unordered_map keeps its elements in place when it rehashes, so references returned
    // earlier survive this insertion.
    auto [found, added] = images_.try_emplace(Key{&glyph, colorAlpha, groupAlpha});
    Image& image = found->second;
    if (!added) {
        return image;
    }
    std::uint16_t alphaOf[256];
    CoverageAlphas(colorAlpha, groupAlpha, alphaOf);
    const auto width = static_cast<std::size_t>(glyph.width);
    const auto height = static_cast<std::size_t>(glyph.height);
    image.width = glyph.width;
    image.alphas.resize(width * height);
    image.first.assign(height, 0);
    image.last.assign(height, 0);
    for (std::size_t y = 0; y < height; ++y) {
        std::uint16_t* row = &image.alphas[y * width];
        std::size_t first = width;
        std::size_t last = 0;
        for (std::size_t x = 0; x < width; ++x) {
            row[x] = alphaOf[glyph.coverage[y * width + x]];
            // Tests the converted alpha, so a covered pixel whose alpha comes out 0 counts as
            // blank. Visible pixels at columns 3 and 5 give [3, 6).
            if (row[x] != 0) {
                first = std::min(first, x);
                last = x + 1;
            }
        }
        // A blank row still has first at width and last at 0, and is stored as [0, 0).
        image.first[y] = static_cast<std::uint16_t>(first < last ? first : 0);
        image.last[y] = static_cast<std::uint16_t>(last);
    }
    return image;
}

void GlyphAlphas::Trim() {
    if (images_.size() > kLimit) {
        images_.clear();
    }
}

}  // namespace engine
