#pragma once
// A text label: font, size, colour, alignment, wrapping and overflow, colour tags.

#include <string>

#include "platform/ui/graphic.h"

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

class Text : public Graphic {
  public:
    const std::string& text() const { return m_text; }
    void SetText(std::string text) { m_text = std::move(text); }
    const std::string& font() const { return m_font; }
    void SetFont(std::string font) { m_font = std::move(font); }
    int fontSize() const { return m_fontSize; }
    void SetFontSize(int size) { m_fontSize = size; }
    TextAnchor alignment() const { return m_alignment; }
    void SetAlignment(TextAnchor alignment) { m_alignment = alignment; }
    HorizontalWrapMode horizontalOverflow() const { return m_horizontalOverflow; }
    void SetHorizontalOverflow(HorizontalWrapMode mode) { m_horizontalOverflow = mode; }
    VerticalWrapMode verticalOverflow() const { return m_verticalOverflow; }
    void SetVerticalOverflow(VerticalWrapMode mode) { m_verticalOverflow = mode; }
    bool resizeTextForBestFit() const { return m_resizeTextForBestFit; }
    void SetResizeTextForBestFit(bool on) { m_resizeTextForBestFit = on; }
    bool supportRichText() const { return m_supportRichText; }
    void SetSupportRichText(bool on) { m_supportRichText = on; }

    // Serialised fields.
    std::string m_text;
    std::string m_font = "Arial.ttf";
    int m_fontSize = 14;
    TextAnchor m_alignment = TextAnchor::UpperLeft;
    HorizontalWrapMode m_horizontalOverflow = HorizontalWrapMode::Wrap;
    VerticalWrapMode m_verticalOverflow = VerticalWrapMode::Truncate;
    bool m_resizeTextForBestFit = false;
    int m_resizeTextMinSize = 10;
    int m_resizeTextMaxSize = 40;
    bool m_supportRichText = true;
    float m_lineSpacing = 1;
};

}  // namespace engine
