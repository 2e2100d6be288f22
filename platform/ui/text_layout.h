#pragma once
// Lays out a text inside a rectangle: colour tags, line breaking, alignment, truncation and best
// fit, giving one quad (four vertices) for every drawn character.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/math.h"

namespace engine {

// Where text sits inside its rectangle.
enum class TextAnchor {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight
};
enum class HorizontalWrapMode { Wrap, Overflow };
enum class VerticalWrapMode { Truncate, Overflow };

struct TextSettings {
    std::string font = "Arial.ttf";
    int fontSize = 14;
    Color color;
    TextAnchor alignment = TextAnchor::UpperLeft;
    HorizontalWrapMode horizontalOverflow = HorizontalWrapMode::Wrap;
    VerticalWrapMode verticalOverflow = VerticalWrapMode::Truncate;
    bool richText = true;
    bool bestFit = false;
    int bestFitMinSize = 10;
    int bestFitMaxSize = 40;
    float lineSpacing = 1;
    Rect area;  // in the element's local space
    friend bool operator==(const TextSettings&, const TextSettings&) = default;
};

// A character with the colour its tags give it.
struct RichChar {
    char32_t code;
    Color color;
};

// One drawn character. Line breaks and characters no font has get a quad of zero size, so the
// quads count every character but blanks and tags.
struct CharQuad {
    Rect rect;  // local space, y up
    Color color;
    char32_t code = 0;
    int face = -1;
    std::uint32_t glyph = 0;
    int line = 0;
};

struct TextLine {
    float top = 0;  // local y of the line's top
    float height = 0;
    float width = 0;
};

struct TextLayout {
    std::vector<CharQuad> quads;
    // Four a quad: top left, top right, bottom right, bottom left.
    std::vector<Vector2> vertices;
    // Drawn after the characters, outside the vertex count: underlines and the like.
    std::vector<CharQuad> decorations;
    std::vector<TextLine> lines;  // the lines shown
    int fontSize = 0;             // the size used (best fit may change it)
    Vector2 naturalSize{0, 0};    // widest line and height of all lines, before truncation
};

// Spaces and tabs: they move the pen and draw nothing.
bool IsBlank(char32_t code);

// Splits colour tags from the text; with rich text off every character is plain. Tags that do
// not parse, and closing tags with nothing open, stay as text.
std::vector<RichChar> ParseRichText(std::string_view text, const Color& base, bool richText);

TextLayout LayoutText(std::string_view text, const TextSettings& settings);

}  // namespace engine
