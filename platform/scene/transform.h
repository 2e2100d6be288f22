#pragma once
// Placement of a scene object and its place in the hierarchy.

#include <array>
#include <cstddef>
#include <string_view>

#include "platform/math.h"
#include "platform/scene/component.h"

namespace engine {

class Transform : public Component {
  public:
    // Hierarchy; the children of an object are ordered.
    Transform* parent() const;
    Transform& root();
    std::size_t childCount() const;
    Transform& GetChild(std::size_t index) const;
    // A direct child by name, or a path of names joined by '/'; nullptr when absent.
    Transform* Find(std::string_view path) const;
    bool IsChildOf(const Transform& ancestor) const;
    std::size_t GetSiblingIndex() const;
    void SetSiblingIndex(std::size_t index);
    void SetAsFirstSibling() { SetSiblingIndex(0); }
    void SetAsLastSibling();

    // Moves this object under parent (nullptr: to the root of its scene). With worldPositionStays
    // the world placement is kept and the local one recomputed; otherwise the local one is kept.
    void SetParent(Transform* parent, bool worldPositionStays = true);

    // Local placement.
    const Vector3& localPosition() const { return localPosition_; }
    void SetLocalPosition(const Vector3& position) { localPosition_ = position; }
    const Quaternion& localRotation() const { return localRotation_; }
    void SetLocalRotation(const Quaternion& rotation) { localRotation_ = rotation; }
    const Vector3& localScale() const { return localScale_; }
    void SetLocalScale(const Vector3& scale) { localScale_ = scale; }
    Vector3 localEulerAngles() const;
    void SetLocalEulerAngles(const Vector3& degrees);

    // World placement.
    Vector3 position() const;
    void SetPosition(const Vector3& position);
    Quaternion rotation() const;
    void SetRotation(const Quaternion& rotation);
    Vector3 eulerAngles() const;
    void SetEulerAngles(const Vector3& degrees);
    Vector3 lossyScale() const;

    Matrix4x4 localMatrix() const;
    Matrix4x4 localToWorldMatrix() const;
    Matrix4x4 worldToLocalMatrix() const;
    Vector3 TransformPoint(const Vector3& point) const;
    Vector3 InverseTransformPoint(const Vector3& point) const;

    // Copies the local placement of another transform, and between rect transforms the
    // rectangle too (used when an object changes its kind and when an object is copied).
    virtual void CopyPlacementFrom(const Transform& other);

  private:
    void SetLocalFromMatrix(const Matrix4x4& local);

    Vector3 localPosition_{0, 0, 0};
    Quaternion localRotation_{1, 0, 0, 0};
    Vector3 localScale_{1, 1, 1};
};

// The placement of a UI element: a rectangle anchored inside its parent's rectangle.
// The anchored position is the pivot's offset from the anchor reference point; the local position
// follows it, and a move through the Transform API (local or world position, re-parenting) is
// taken back into the anchored position when it is next read.
class RectTransform : public Transform {
  public:
    const Vector2& anchorMin() const { return anchorMin_; }
    void SetAnchorMin(const Vector2& v);
    const Vector2& anchorMax() const { return anchorMax_; }
    void SetAnchorMax(const Vector2& v);
    const Vector2& pivot() const { return pivot_; }
    void SetPivot(const Vector2& v);
    const Vector2& anchoredPosition() const;
    void SetAnchoredPosition(const Vector2& v);
    const Vector2& sizeDelta() const { return sizeDelta_; }
    void SetSizeDelta(const Vector2& v);

    // The rectangle in local space (the pivot at the origin).
    Rect rect() const;
    // The four corners in world space: bottom left, top left, top right, bottom right.
    std::array<Vector3, 4> GetWorldCorners() const;
    // The bounds of the world corners; on a screen canvas these are screen pixels.
    Rect worldRect() const;
    // Puts the local position where the anchored position says, for the parent's current size.
    void ApplyAnchoredPosition();

    void CopyPlacementFrom(const Transform& other) override;

  private:
    // Where the pivot sits, in the parent's local space, at anchored position zero.
    Vector2 AnchorReference() const;
    // Takes a move made through the Transform API into the anchored position.
    void AbsorbLocalMove() const;

    Vector2 anchorMin_{0.5f, 0.5f};
    Vector2 anchorMax_{0.5f, 0.5f};
    Vector2 pivot_{0.5f, 0.5f};
    mutable Vector2 anchoredPosition_{0, 0};
    Vector2 sizeDelta_{100, 100};
    mutable Vector2 writtenLocal_{0,
                                  0};  // the local x, y last put there from the anchored position
};

}  // namespace engine
