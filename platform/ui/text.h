#pragma once
// A text label: font, size, colour, alignment, wrapping and overflow, colour tags.

#include <string>

#include "platform/ui/graphic.h"
#include "platform/ui/text_layout.h"

namespace engine {

class Text : public Graphic {
  public:
    const std::string& text() const { return m_text; }
    virtual void SetText(std::string text) { m_text = std::move(text); }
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

    // The layout for the current text, settings and rectangle; redone only when one changes.
    const TextLayout& layout();
    // The widest line with no width limit, and the height of all lines at the current width.
    virtual float preferredWidth();
    virtual float preferredHeight();
    // What the layout is made from now.
    TextSettings settings() const;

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

  protected:
    // The text that is laid out; elements that rewrite their text before showing it override it.
    virtual const std::string& layoutSource() const { return m_text; }
    // Runs on every new layout, before it is kept; may add decorations.
    virtual void OnLayoutBuilt(TextLayout& /*layout*/) {}
    // The next layout() lays out anew even when nothing it depends on changed.
    void SetLayoutDirty() { hasCache_ = false; }

  private:
    TextLayout cached_;
    std::string cachedText_;
    TextSettings cachedSettings_;
    bool hasCache_ = false;
};

}  // namespace engine
