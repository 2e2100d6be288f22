#pragma once
// Controls the pointer can press.

#include "platform/scene.h"
#include "platform/ui/event_system.h"
#include "platform/ui/ui_event.h"

namespace engine {

// A control that can be switched off for input, alone or through a CanvasGroup above it.
class Selectable : public Behaviour {
  public:
    bool interactable() const { return m_interactable; }
    void SetInteractable(bool on) { m_interactable = on; }
    // Interactable, active and enabled, and no group above says otherwise.
    bool IsInteractable() const;

    // Serialised fields.
    bool m_interactable = true;

  protected:
    void Awake() override;
};

class Button : public Selectable, public IPointerClickHandler {
  public:
    UIEvent<> onClick;

    void OnPointerClick(PointerEventData& eventData) override;
};

}  // namespace engine
