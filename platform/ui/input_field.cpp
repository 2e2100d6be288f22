/*
 * Keeps a text value within its character limit and pushes it to the linked text element. Later
 * changes of value or limit go through SetText, while Awake applies the same cut to the serialised
 * value without raising onValueChanged.
 */
#include "platform/ui/input_field.h"

#include <stdexcept>

#include "platform/ui/graphic.h"
#include "platform/ui/utf8.h"

namespace engine {

void InputField::Awake() {
    RectTransformOf(gameObject());
    if (m_characterLimit > 0) {
        m_text = std::string(utf8::Prefix(m_text, static_cast<std::size_t>(m_characterLimit)));
    }
    if (m_textComponent) {
        m_textComponent->SetText(m_text);
    }
}

void InputField::SetText(std::string text) {
    if (m_characterLimit > 0) {
        text = std::string(utf8::Prefix(text, static_cast<std::size_t>(m_characterLimit)));
    }
    // Compared after the cut and before the move, so typing past a full limit raises no event.
    const bool changed = text != m_text;
    m_text = std::move(text);
    if (m_textComponent) {
        m_textComponent->SetText(m_text);
    }
    if (changed) {
        onValueChanged.Invoke(m_text);
    }
}

void InputField::SetTextComponent(Ref<Text> text) {
    m_textComponent = std::move(text);
    if (m_textComponent) {
        m_textComponent->SetText(m_text);
    }
}

void InputField::SetCharacterLimit(int limit) {
    if (limit < 0) {
        throw std::invalid_argument("InputField character limit must not be negative, got " +
                                    std::to_string(limit));
    }
    m_characterLimit = limit;
    // Cuts the present value to the new limit, raising the event if that shortens it.
    SetText(m_text);
}

}  // namespace engine
