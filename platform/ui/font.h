#pragma once
// Fonts from the system's font packages: shaping with HarfBuzz, glyph images from FreeType.
// A font name maps to a file ("Arial.ttf" is its metric twin); characters the font lacks come
// from the fallback fonts (a CJK font for Chinese); characters no font has are logged once.

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "platform/content/shared_bytes.h"

namespace engine {

// A glyph's coverage image, 8 bits a pixel, rows from the top; left and top place it against
// the pen position on the baseline (top is up from the baseline).
struct GlyphImage {
    int width = 0;
    int height = 0;
    int left = 0;
    int top = 0;
    std::vector<std::uint8_t> coverage;
};

// One shaped character: which face draws it, its glyph, and how far it moves the pen.
struct ShapedChar {
    int face = -1;  // -1: no font has it
    std::uint32_t glyph = 0;
    float advance = 0;
};

class FontFace;

// The faces a font name resolves to: its own first, then the fallbacks.
class FontLibrary {
  public:
    static FontLibrary& Instance();
    ~FontLibrary();
    FontLibrary(const FontLibrary&) = delete;
    FontLibrary& operator=(const FontLibrary&) = delete;

    // Shapes codes at a pixel size; one entry per code, in order. Kerning applies, ligatures do
    // not, so every character keeps a glyph of its own.
    std::vector<ShapedChar> Shape(std::string_view fontName, const std::u32string& codes,
                                  int pixelSize);
    // Ascent and descent (positive, below the baseline) of the font's primary face.
    std::pair<float, float> VerticalMetrics(std::string_view fontName, int pixelSize);
    // The glyph's image; kept for the life of the library.
    const GlyphImage& Glyph(int face, std::uint32_t glyph, int pixelSize);

    // Makes the font file held in bytes known under key, as a font name texts may use; the
    // library keeps the bytes. Throws std::runtime_error when they are not a font FreeType opens.
    // A key already known keeps its first font.
    void AddFont(const std::string& key, SharedBytes bytes);

  private:
    FontLibrary();
    // Face indexes for the name: its own, then the fallbacks; empty when none could be opened.
    const std::vector<int>& FacesFor(std::string_view fontName);
    int OpenFace(const std::string& path);
    std::map<std::string, int, std::less<>> facesByKey_;

    struct FreeTypeLibrary;
    std::unique_ptr<FreeTypeLibrary> freetype_;
    std::vector<std::unique_ptr<FontFace>> faces_;
    std::map<std::string, int, std::less<>> facesByPath_;
    std::map<std::string, std::vector<int>, std::less<>> chains_;
    std::map<std::tuple<int, std::uint32_t, int>, GlyphImage> glyphs_;
    std::set<char32_t> reportedMissing_;
};

}  // namespace engine
