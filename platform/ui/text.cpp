#include "platform/ui/text.h"

#include <limits>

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
    if (!hasCache_ || now != cachedSettings_ || m_text != cachedText_) {
        cached_ = LayoutText(m_text, now);
        cachedSettings_ = std::move(now);
        cachedText_ = m_text;
        hasCache_ = true;
    }
    return cached_;
}

float Text::preferredWidth() {
    TextSettings s = settings();
    s.horizontalOverflow = HorizontalWrapMode::Overflow;
    s.verticalOverflow = VerticalWrapMode::Overflow;
    s.bestFit = false;
    return LayoutText(m_text, s).naturalSize.x;
}

float Text::preferredHeight() {
    TextSettings s = settings();
    s.verticalOverflow = VerticalWrapMode::Overflow;
    s.bestFit = false;
    return LayoutText(m_text, s).naturalSize.y;
}

}  // namespace engine
