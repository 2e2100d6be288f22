#pragma once
// The base of every drawn UI element: a colour and whether pointer events can hit it.

#include "platform/math.h"
#include "platform/scene.h"

namespace engine {

// The object's RectTransform; a plain transform is replaced by one, keeping its placement.
RectTransform& RectTransformOf(GameObject& object);

class Graphic : public Behaviour {
  public:
    const Color& color() const { return m_color; }
    void SetColor(const Color& color) { m_color = color; }
    bool raycastTarget() const { return m_raycastTarget; }
    void SetRaycastTarget(bool hit) { m_raycastTarget = hit; }

    // The element's rectangle; every UI object has one.
    RectTransform& rectTransform() const;

    // Serialised fields.
    Color m_color;
    bool m_raycastTarget = true;

  protected:
    void Awake() override;
};

}  // namespace engine
