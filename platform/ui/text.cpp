/*
 * Connects a label's fields to LayoutText. Drawing data comes from layout(), which keeps its last
 * result, while the preferred sizes are measured afresh on each call and leave that result alone.
 */
#include "platform/ui/text.h"

namespace engine {

TextSettings Text::settings() const {
    TextSettings s;
    s.font = m_font;
    s.fontSize = m_fontSize;
    s.color = m_color;
    s.alignment = m_alignment;
    s.horizontalOverflow = m_horizontalOverflow;
    s.verticalOverflow = m_verticalOverflow;
    s.richText = m_supportRichText;
    s.bestFit = m_resizeTextForBestFit;
    s.bestFitMinSize = m_resizeTextMinSize;
    s.bestFitMaxSize = m_resizeTextMaxSize;
    s.lineSpacing = m_lineSpacing;
    s.area = rectTransform().rect();
    return s;
}

const TextLayout& Text::layout() {
    TextSettings now = settings();
    const std::string& source = layoutSource();
    // Comparing whole settings, rectangle included, means setters need not mark anything dirty.
    if (!hasCache_ || now != cachedSettings_ || source != cachedText_) {
        cached_ = LayoutText(source, now);
        OnLayoutBuilt(cached_);
        cachedSettings_ = std::move(now);
        cachedText_ = source;
        // Set last, so a SetLayoutDirty call made inside OnLayoutBuilt has no effect.
        hasCache_ = true;
    }
    return cached_;
}

float Text::preferredWidth() {
    TextSettings s = settings();
    s.horizontalOverflow = HorizontalWrapMode::Overflow;
    s.verticalOverflow = VerticalWrapMode::Overflow;
    s.bestFit = false;
    return LayoutText(layoutSource(), s).naturalSize.x;
}

float Text::preferredHeight() {
    TextSettings s = settings();
    // Horizontal wrapping is kept, so the height depends on the current width.
    s.verticalOverflow = VerticalWrapMode::Overflow;
    s.bestFit = false;
    return LayoutText(layoutSource(), s).naturalSize.y;
}

}  // namespace engine
