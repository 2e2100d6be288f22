#pragma once
// Glyph coverage turned once into the renderer's fixed-point alphas, for each glyph under each
// alpha it is drawn with, so that a frame reads a character's rows without converting them. The
// renderer owns one; it stays bounded by emptying itself between frames when it has grown past
// its limit.

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "platform/ui/font.h"

namespace engine {

// The fixed-point alpha of a glyph's pixel for each coverage value, as it is blended: the
// colour's alpha times the coverage times the group's alpha.
void CoverageAlphas(float colorAlpha, float groupAlpha, std::uint16_t alphas[256]);

class GlyphAlphas {
  public:
    struct Image {
        int width = 0;
        std::vector<std::uint16_t> alphas;  // 0 to 256, rows from the top
        // Per row, the columns [first, last) outside of which the row is blank.
        std::vector<std::uint16_t> first, last;
    };

    // The glyph's alphas under a colour alpha and a group alpha, made on first use. The glyph
    // must outlive the entry (the font library keeps its glyphs for its life).
    const Image& Get(const GlyphImage& glyph, float colorAlpha, float groupAlpha);
    // Empties the cache when it holds more than its limit. Addresses given out stay valid until
    // then, so the renderer calls it between frames only.
    void Trim();
    std::size_t size() const { return images_.size(); }

    static constexpr std::size_t kLimit = 4096;

  private:
    struct Key {
        const GlyphImage* glyph;
        float colorAlpha;
        float groupAlpha;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        std::size_t operator()(const Key& key) const;
    };
    std::unordered_map<Key, Image, KeyHash> images_;
};

}  // namespace engine
