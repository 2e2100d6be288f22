/*
 * Decides whether a control accepts input and raises its click event only if it does. The answer
 * is worked out afresh for each click by walking from the control's object up to the root, so
 * nothing needs refreshing when a group changes.
 */
#include "platform/ui/button.h"

#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"

namespace engine {

void Selectable::Awake() {
    RectTransformOf(gameObject());
}

bool Selectable::IsInteractable() const {
    if (!m_interactable || !isActiveAndEnabled()) {
        return false;
    }
    for (const GameObject* at = &gameObject(); at != nullptr; at = at->parent()) {
        Ref<CanvasGroup> group = at->GetComponent<CanvasGroup>();
        if (group && group->enabled()) {
            if (!group->interactable()) {
                return false;
            }
            // Checked after the group's own setting, so a group that ignores its parents can still
            // switch the control off.
            if (group->ignoreParentGroups()) {
                break;
            }
        }
    }
    return true;
}

void Button::OnPointerClick(PointerEventData& /*eventData*/) {
    if (IsInteractable()) {
        onClick.Invoke();
    }
}

}  // namespace engine
