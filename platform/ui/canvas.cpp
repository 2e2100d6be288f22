/*
 * Works out how canvases nest and which scale applies to them, and checks the settings of scalers
 * and groups. A nested canvas uses the scale of its outermost canvas, reached by repeated steps
 * through ParentCanvas. CanvasScaler::ScaleFor computes a scale for a screen without storing it,
 * whereas Canvas::scaleFactor reads the value last stored in the scaler.
 */
#include "platform/ui/canvas.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "platform/ui/event_system.h"
#include "platform/ui/graphic.h"

namespace engine {

namespace {
// Starts at the parent object, so a canvas never finds itself, and returns the nearest canvas
// above without asking whether it is enabled.
const Canvas* ParentCanvas(const Canvas& canvas) {
    for (const GameObject* up = canvas.gameObject().parent(); up != nullptr; up = up->parent()) {
        if (Ref<Canvas> found = up->GetComponent<Canvas>()) {
            return found.get();
        }
    }
    return nullptr;
}
}  // namespace

void Canvas::Awake() {
    RectTransformOf(gameObject());
    EventSystem::current();  // lays canvases out and routes input from the next frame on
}

bool Canvas::isRootCanvas() const {
    return ParentCanvas(*this) == nullptr;
}

float Canvas::scaleFactor() const {
    const Canvas* root = this;
    while (const Canvas* up = ParentCanvas(*root)) {
        root = up;
    }
    Ref<CanvasScaler> scaler = root->GetComponent<CanvasScaler>();
    return scaler && scaler->enabled() ? scaler->scaleFactor() : 1.0f;
}

void CanvasScaler::SetReferenceResolution(const Vector2& resolution) {
    // The negated test refuses NaN as well as zero and negative sizes.
    if (!(resolution.x > 0 && resolution.y > 0)) {
        throw std::invalid_argument(
            "A reference resolution needs a positive width and height, got " +
            std::to_string(resolution.x) + "x" + std::to_string(resolution.y));
    }
    m_referenceResolution = resolution;
}

void CanvasScaler::SetMatchWidthOrHeight(float match) {
    m_matchWidthOrHeight = std::clamp(match, 0.0f, 1.0f);
}

void CanvasScaler::SetScaleFactor(float factor) {
    if (!(factor > 0)) {
        throw std::invalid_argument("A canvas scale factor must be positive, got " +
                                    std::to_string(factor));
    }
    m_scaleFactor = factor;
}

float CanvasScaler::ScaleFor(const Vector2& screen) const {
    if (m_uiScaleMode == ScaleMode::ConstantPixelSize) {
        return m_scaleFactor;
    }
    // A reference resolution read from a template may be unusable; fall back to no scaling.
    if (!(m_referenceResolution.x > 0 && m_referenceResolution.y > 0 && screen.x > 0 &&
          screen.y > 0)) {
        return 1.0f;
    }
    // Blending logarithms treats doubling and halving as equal and opposite. With a reference of
    // 800x600 and a screen of 1600x300 the logarithms are 1 and -1: match 0 gives 2, match 1 gives
    // 0.5 and match 0.5 gives 1.
    const float logWidth = std::log2(screen.x / m_referenceResolution.x);
    const float logHeight = std::log2(screen.y / m_referenceResolution.y);
    // Clamped here too, because the public field can be set without going through the setter.
    const float match = std::clamp(m_matchWidthOrHeight, 0.0f, 1.0f);
    return std::exp2(logWidth + (logHeight - logWidth) * match);
}

void CanvasGroup::SetAlpha(float alpha) {
    m_alpha = std::clamp(alpha, 0.0f, 1.0f);
}

}  // namespace engine
