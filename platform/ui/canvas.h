#pragma once
// Drawing surfaces and the components that shape what is under them: scaling to the screen,
// group transparency and clipping.

#include "platform/scene.h"

namespace engine {

// A screen-overlay surface. A root canvas covers the screen; a nested one draws as part of its
// parent unless it overrides the sorting.
class Canvas : public Behaviour {
  public:
    int sortingOrder() const { return m_sortingOrder; }
    void SetSortingOrder(int order) { m_sortingOrder = order; }
    bool overrideSorting() const { return m_overrideSorting; }
    void SetOverrideSorting(bool on) { m_overrideSorting = on; }
    bool isRootCanvas() const;
    // The root canvas's scale from its CanvasScaler (1 without one).
    float scaleFactor() const;

    // Serialised fields.
    int m_sortingOrder = 0;
    bool m_overrideSorting = false;

  protected:
    void Awake() override;
};

enum class ScaleMode { ConstantPixelSize, ScaleWithScreenSize };

class CanvasScaler : public Behaviour {
  public:
    ScaleMode uiScaleMode() const { return m_uiScaleMode; }
    void SetUiScaleMode(ScaleMode mode) { m_uiScaleMode = mode; }
    const Vector2& referenceResolution() const { return m_referenceResolution; }
    void SetReferenceResolution(const Vector2& resolution);
    // 0 follows the width, 1 the height, between them a logarithmic blend.
    float matchWidthOrHeight() const { return m_matchWidthOrHeight; }
    void SetMatchWidthOrHeight(float match);
    float scaleFactor() const { return m_scaleFactor; }
    void SetScaleFactor(float factor);

    // The scale for a screen of this size.
    float ScaleFor(const Vector2& screen) const;

    // Serialised fields.
    ScaleMode m_uiScaleMode = ScaleMode::ConstantPixelSize;
    Vector2 m_referenceResolution{800, 600};
    float m_matchWidthOrHeight = 0;
    float m_scaleFactor = 1;
};

// Transparency and input for a subtree.
class CanvasGroup : public Behaviour {
  public:
    float alpha() const { return m_alpha; }
    void SetAlpha(float alpha);
    bool interactable() const { return m_interactable; }
    void SetInteractable(bool on) { m_interactable = on; }
    bool blocksRaycasts() const { return m_blocksRaycasts; }
    void SetBlocksRaycasts(bool on) { m_blocksRaycasts = on; }
    bool ignoreParentGroups() const { return m_ignoreParentGroups; }
    void SetIgnoreParentGroups(bool on) { m_ignoreParentGroups = on; }

    // Serialised fields.
    float m_alpha = 1;
    bool m_interactable = true;
    bool m_blocksRaycasts = true;
    bool m_ignoreParentGroups = false;
};

// Clips its children (drawing and hits) to its rectangle.
class RectMask2D : public Behaviour {};

}  // namespace engine
