#pragma once
// A coloured rectangle, optionally showing a sprite tinted by the colour.

#include "platform/content.h"
#include "platform/ui/graphic.h"

namespace engine {

class Image : public Graphic {
  public:
    const Ref<Sprite>& sprite() const { return m_sprite; }
    void SetSprite(Ref<Sprite> sprite) { m_sprite = std::move(sprite); }
    // The horizontal share drawn from the left, 0 to 1 (for bars).
    float fillAmount() const { return m_fillAmount; }
    void SetFillAmount(float amount);

    // Serialised fields.
    Ref<Sprite> m_sprite;
    float m_fillAmount = 1;
};

}  // namespace engine
