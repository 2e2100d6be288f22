/*
 * Turns a string and its settings into positioned, coloured glyph quads. The text is parsed into
 * characters with colours, a font size is chosen, the characters are shaped at that size and
 * broken into lines, and the lines are placed in the area by alignment. Best fit repeats the
 * shaping and breaking for each size it tries. Y grows upwards throughout, so later lines have
 * smaller y.
 */
#include "platform/ui/text_layout.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/font.h"
#include "platform/ui/html_color.h"
#include "platform/ui/utf8.h"

namespace engine {

namespace {

constexpr int kLargestFontSize = 512;
// Keeps float rounding from wrapping or dropping text that fits exactly.
constexpr float kFitSlack = 0.01f;

bool IsBreakableAfter(char32_t code) {
    // CJK ideographs, kana, hangul and full-width forms break between any two characters.
    return (code >= 0x2E80 && code <= 0x9FFF) || (code >= 0xAC00 && code <= 0xD7AF) ||
           (code >= 0xF900 && code <= 0xFAFF) || (code >= 0xFF00 && code <= 0xFFEF);
}

// Tries the tag that starts at text[at] ('<'); on success applies it and moves at past it.
bool ConsumeTag(std::string_view text, std::size_t& at, std::vector<Color>& colors) {
    const std::size_t close = text.find('>', at);
    if (close == std::string_view::npos) {
        return false;
    }
    std::string_view tag = text.substr(at + 1, close - at - 1);
    if (tag == "/color") {
        // The first colour is the base and must stay, since ParseRichText reads colors.back(). An
        // unmatched closing tag is therefore shown as plain text.
        if (colors.size() < 2) {
            return false;
        }
        colors.pop_back();
    } else if (tag.starts_with("color=")) {
        std::string_view value = tag.substr(6);
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
            value = value.substr(1, value.size() - 2);
        }
        const auto color = ParseHtmlColor(value);
        if (!color) {
            return false;
        }
        colors.push_back(*color);
    } else if (tag != "b" && tag != "/b" && tag != "i" && tag != "/i") {
        return false;
    }
    // Bold and italic tags arrive here without touching the colours: they vanish from the text but
    // change no style.
    at = close + 1;
    return true;
}

// The two vectors run in parallel: glyphs[i] belongs to chars[i], and line spans index both.
struct Shaped {
    std::vector<RichChar> chars;
    std::vector<ShapedChar> glyphs;
    float ascent = 0;
    float descent = 0;
};

Shaped ShapeText(const std::vector<RichChar>& chars, const TextSettings& settings, int size) {
    Shaped shaped;
    shaped.chars = chars;
    std::u32string codes;
    codes.reserve(chars.size());
    for (const RichChar& c : chars) {
        codes += c.code;
    }
    FontLibrary& fonts = FontLibrary::Instance();
    shaped.glyphs = fonts.Shape(settings.font, codes, size);
    std::tie(shaped.ascent, shaped.descent) = fonts.VerticalMetrics(settings.font, size);
    return shaped;
}

struct LineSpan {
    std::size_t begin, end;
    float width;
};

// Blanks and line breaks at the end do not count, so they neither shift centred or right-aligned
// lines nor make a line too wide.
float SpanWidth(const Shaped& s, std::size_t begin, std::size_t end) {
    while (end > begin && (IsBlank(s.chars[end - 1].code) || s.chars[end - 1].code == U'\n')) {
        --end;
    }
    float width = 0;
    for (std::size_t i = begin; i < end; ++i) {
        width += s.glyphs[i].advance;
    }
    return width;
}

// Greedy breaking in one pass. Spans are half-open and cover the text without gaps; a newline
// belongs to the line it ends.
std::vector<LineSpan> BreakLines(const Shaped& s, bool wrap, float maxWidth) {
    std::vector<LineSpan> lines;
    std::size_t lineStart = 0;
    std::size_t breakAt = 0;  // 0: no break opportunity in this line yet
    float x = 0;
    const std::size_t n = s.chars.size();
    auto push = [&](std::size_t end) {
        lines.push_back({lineStart, end, SpanWidth(s, lineStart, end)});
    };
    for (std::size_t i = 0; i < n; ++i) {
        const char32_t code = s.chars[i].code;
        if (code == U'\n') {
            push(i + 1);
            lineStart = i + 1;
            breakAt = 0;
            x = 0;
            continue;
        }
        const float advance = s.glyphs[i].advance;
        // A blank never starts a new line, it just hangs over the edge. Requiring i > lineStart
        // leaves each line at least one character, even when the area is narrower than that.
        if (wrap && !IsBlank(code) && i > lineStart && x + advance > maxWidth + kFitSlack) {
            // Breaks at the last opportunity, or in mid-word if there is none. With advances of 10
            // and a width of 45, "aa bbb" overflows at the second b; breakAt is 3, so the first
            // line is "aa " with width 20.
            const std::size_t cut = breakAt > lineStart ? breakAt : i;
            push(cut);
            lineStart = cut;
            breakAt = 0;
            x = 0;
            // The characters carried over to the new line are measured again; in that example one
            // b, so x is 10.
            for (std::size_t j = cut; j < i; ++j) {
                x += s.glyphs[j].advance;
            }
        }
        x += advance;
        if (IsBlank(code) || IsBreakableAfter(code)) {
            breakAt = i + 1;
        }
    }
    // Runs even when nothing is left, so an empty text has one line and "a\n" has two.
    push(n);
    return lines;
}

float LineHeight(const Shaped& s, float spacing) {
    return (s.ascent + s.descent) * spacing;
}

// Spacing applies between lines only. With ascent 10, descent 4 and spacing 1.5, three lines take
// 14 + 21 * 2 = 56.
float BlockHeight(const Shaped& s, std::size_t lines, float spacing) {
    return lines == 0
               ? 0
               : s.ascent + s.descent + LineHeight(s, spacing) * static_cast<float>(lines - 1);
}

bool Fits(const std::vector<RichChar>& chars, const TextSettings& settings, int size) {
    const Shaped s = ShapeText(chars, settings, size);
    const auto lines =
        BreakLines(s, settings.horizontalOverflow == HorizontalWrapMode::Wrap, settings.area.width);
    float widest = 0;
    for (const LineSpan& line : lines) {
        widest = std::max(widest, line.width);
    }
    return widest <= settings.area.width + kFitSlack &&
           BlockHeight(s, lines.size(), settings.lineSpacing) <= settings.area.height + kFitSlack;
}

int ChooseSize(const std::vector<RichChar>& chars, const TextSettings& settings) {
    const int clamped = std::clamp(settings.fontSize, 1, kLargestFontSize);
    if (!settings.bestFit) {
        return clamped;
    }
    // Clamping high from low upwards keeps the range valid even if the maximum is set below the
    // minimum.
    int low = std::clamp(settings.bestFitMinSize, 1, kLargestFontSize);
    int high = std::clamp(settings.bestFitMaxSize, low, kLargestFontSize);
    // The smallest size is used even though it overflows. Past this point low is known to fit,
    // which the search relies on.
    if (!Fits(chars, settings, low)) {
        return low;
    }
    while (low < high) {  // the largest size that fits
        // Rounds up so that low always advances: for 10 and 11 the middle is 11, whereas rounding
        // down would try 10 forever.
        const int middle = low + (high - low + 1) / 2;
        if (Fits(chars, settings, middle)) {
            low = middle;
        } else {
            high = middle - 1;
        }
    }
    return low;
}

// Anchors are numbered row by row, three to a row: value 5 is row 1, column 2, so middle height at
// the right edge.
int Column(TextAnchor anchor) {
    return static_cast<int>(anchor) % 3;
}
int Row(TextAnchor anchor) {
    return static_cast<int>(anchor) / 3;
}

}  // namespace

bool IsBlank(char32_t code) {
    return code == U' ' || code == U'\t';
}

std::vector<RichChar> ParseRichText(std::string_view text, const Color& base, bool richText) {
    std::vector<RichChar> chars;
    std::vector<Color> colors{base};
    for (std::size_t at = 0; at < text.size();) {
        // A failed tag leaves at unmoved, so its '<' is added below as an ordinary character.
        if (richText && text[at] == '<' && ConsumeTag(text, at, colors)) {
            continue;
        }
        chars.push_back({utf8::Next(text, at), colors.back()});
    }
    return chars;
}

TextLayout LayoutText(std::string_view text, const TextSettings& settings) {
    TextLayout layout;
    // With best fit on, fontSize plays no part in the choice, so only the other case ends in an
    // empty layout.
    if (settings.fontSize < 1 && !settings.bestFit) {
        return layout;
    }
    const std::vector<RichChar> chars = ParseRichText(text, settings.color, settings.richText);
    layout.fontSize = ChooseSize(chars, settings);
    const Shaped s = ShapeText(chars, settings, layout.fontSize);
    const bool wrap = settings.horizontalOverflow == HorizontalWrapMode::Wrap;
    const std::vector<LineSpan> lines = BreakLines(s, wrap, settings.area.width);

    const float lineHeight = LineHeight(s, settings.lineSpacing);
    std::size_t shown = lines.size();
    if (settings.verticalOverflow == VerticalWrapMode::Truncate) {
        // Drops whole lines from the bottom, down to none if even the first is too tall.
        while (shown > 0 &&
               BlockHeight(s, shown, settings.lineSpacing) > settings.area.height + kFitSlack) {
            --shown;
        }
    }
    // Measured over all lines, dropped ones too, so callers learn the room the full text would
    // need.
    for (const LineSpan& line : lines) {
        layout.naturalSize.x = std::max(layout.naturalSize.x, line.width);
    }
    layout.naturalSize.y = BlockHeight(s, lines.size(), settings.lineSpacing);

    const Rect& area = settings.area;
    const float block = BlockHeight(s, shown, settings.lineSpacing);
    // The top edge of the block. In an area 100 high starting at y 0, a block of 40 placed in the
    // middle starts at (100 + 40) / 2 = 70 and ends at 30.
    const float top = Row(settings.alignment) == 0   ? area.y + area.height
                      : Row(settings.alignment) == 1 ? area.y + (area.height + block) * 0.5f
                                                     : area.y + block;
    FontLibrary& fonts = FontLibrary::Instance();
    for (std::size_t l = 0; l < shown; ++l) {
        const LineSpan& line = lines[l];
        const float lineTop = top - lineHeight * static_cast<float>(l);
        // Baseline and starting pen are rounded to whole units; advances are still added
        // unrounded, so errors do not build up along the line.
        const float baseline = std::round(lineTop - s.ascent);
        // Negative when the line is wider than the area: centred text then spills over both sides,
        // right-aligned text over the left.
        const float slack = area.width - line.width;
        float pen = Column(settings.alignment) == 0   ? area.x
                    : Column(settings.alignment) == 1 ? area.x + slack * 0.5f
                                                      : area.x + slack;
        pen = std::round(pen);
        layout.lines.push_back({lineTop, s.ascent + s.descent, line.width});
        for (std::size_t i = line.begin; i < line.end; ++i) {
            const RichChar& c = s.chars[i];
            const ShapedChar& g = s.glyphs[i];
            if (IsBlank(c.code)) {
                pen += g.advance;
                continue;
            }
            CharQuad quad{{pen, baseline, 0, 0}, c.color, c.code, g.face, g.glyph,
                          static_cast<int>(l)};
            // Newlines and characters without a face keep a rectangle of zero size, but still get
            // a quad.
            if (g.face >= 0 && c.code != U'\n') {
                const GlyphImage& image = fonts.Glyph(g.face, g.glyph, layout.fontSize);
                if (image.width > 0 && image.height > 0) {
                    quad.rect = {std::round(pen) + static_cast<float>(image.left),
                                 baseline + static_cast<float>(image.top - image.height),
                                 static_cast<float>(image.width), static_cast<float>(image.height)};
                }
            }
            layout.quads.push_back(quad);
            const Rect& r = quad.rect;
            // Four corners a quad, clockwise from the top left, so the vertices of quad k start at
            // 4 * k.
            layout.vertices.insert(layout.vertices.end(), {{r.x, r.y + r.height},
                                                           {r.x + r.width, r.y + r.height},
                                                           {r.x + r.width, r.y},
                                                           {r.x, r.y}});
            pen += g.advance;
        }
    }
    return layout;
}

}  // namespace engine
