#pragma once
// An editable text: its value is shown through a text element.

#include <string>

#include "platform/scene.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_event.h"

namespace engine {

class InputField : public Behaviour {
  public:
    const std::string& text() const { return m_text; }
    // Sets the value (cut to the character limit) and shows it in the text element.
    void SetText(std::string text);

    const Ref<Text>& textComponent() const { return m_textComponent; }
    void SetTextComponent(Ref<Text> text);

    bool interactable() const { return m_interactable; }
    void SetInteractable(bool on) { m_interactable = on; }
    // 0: no limit; counted in characters, not bytes.
    int characterLimit() const { return m_characterLimit; }
    void SetCharacterLimit(int limit);

    // Raised when the value changes, and when editing ends.
    UIEvent<const std::string&> onValueChanged;
    UIEvent<const std::string&> onEndEdit;

    // Serialised fields.
    std::string m_text;
    Ref<Text> m_textComponent;
    int m_characterLimit = 0;
    bool m_interactable = true;

  protected:
    void Awake() override;
};

}  // namespace engine
