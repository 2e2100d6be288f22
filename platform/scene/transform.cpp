/*
 * Computes placement on demand from local position, rotation and scale: world values are built by
 * walking up the parents at each call, so nothing is cached and a change to an ancestor shows at
 * once. Hierarchy changes move the owning pointer between the sibling lists of parents and scenes.
 * RectTransform derives the local x and y from anchors, pivot and anchored position, and remembers
 * what it last wrote there. A differing local position therefore signals a move made elsewhere,
 * which is converted back into an anchored position.
 */
#include "platform/scene/transform.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

#define GLM_ENABLE_EXPERIMENTAL
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtx/matrix_decompose.hpp>

#include "platform/engine.h"
#include "platform/scene/game_object.h"
#include "platform/scene/scene.h"

namespace engine {

Transform* Transform::parent() const {
    GameObject* parent = gameObject().parent_;
    return parent != nullptr ? parent->transform_ : nullptr;
}

Transform& Transform::root() {
    Transform* current = this;
    while (Transform* up = current->parent()) {
        current = up;
    }
    return *current;
}

std::size_t Transform::childCount() const {
    return gameObject().children_.size();
}

Transform& Transform::GetChild(std::size_t index) const {
    const auto& children = gameObject().children_;
    // Checked here because SiblingList::at indexes without a bounds check.
    if (index >= children.size()) {
        throw std::out_of_range("Transform child index " + std::to_string(index) +
                                " out of range for '" + gameObject().name() + "' with " +
                                std::to_string(children.size()) + " children");
    }
    return children.at(index).transform();
}

// Resolves one name per round, so "a/b" looks for "a" among the children and then for "b" under
// it. An empty path gives this transform itself, and a trailing slash is ignored. Among children
// sharing a name the first in order is taken, with no return to a later one if the rest of the
// path fails.
Transform* Transform::Find(std::string_view path) const {
    const Transform* current = this;
    while (!path.empty()) {
        const std::size_t slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
        const Transform* next = nullptr;
        current->gameObject().children_.ForEach([&](const GameObject& child) {
            if (child.name() == part) {
                next = &child.transform();
            }
            return next == nullptr;
        });
        if (next == nullptr) {
            return nullptr;
        }
        current = next;
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    return const_cast<Transform*>(current);
}

// A transform counts as a child of itself, which SetParent relies on to refuse an object as its
// own parent.
bool Transform::IsChildOf(const Transform& ancestor) const {
    for (const Transform* current = this; current != nullptr; current = current->parent()) {
        if (current == &ancestor) {
            return true;
        }
    }
    return false;
}

std::size_t Transform::GetSiblingIndex() const {
    GameObject& self = gameObject();
    const auto& siblings = self.parent_ != nullptr ? self.parent_->children_ : self.scene_->roots_;
    return siblings.IndexOf(self);
}

void Transform::SetSiblingIndex(std::size_t index) {
    GameObject& self = gameObject();
    auto& siblings = self.parent_ != nullptr ? self.parent_->children_ : self.scene_->roots_;
    // Take runs before Insert, so index counts the siblings without this one and becomes its final
    // index: moving A to 1 in [A, B, C] gives [B, A, C].
    siblings.Insert(index, siblings.Take(self));
}

void Transform::SetAsLastSibling() {
    // Insert clamps this to the end of the list.
    SetSiblingIndex(std::numeric_limits<std::size_t>::max());
}

void Transform::SetParent(Transform* newParent, bool worldPositionStays) {
    GameObject& self = gameObject();
    // Also covers a root asked to become a root, which keeps its scene and sibling order.
    if (newParent == parent()) {
        return;
    }
    // A dying object takes its whole hierarchy with it; moving in or out of one would leave a
    // half-destroyed object behind or destroy a live one unannounced.
    if (self.destroying_ || !self.alive()) {
        throw MissingReferenceError("Cannot move '" + self.name() +
                                    "' while it is being destroyed");
    }
    if (newParent != nullptr && (newParent->gameObject().destroying_ || !newParent->alive())) {
        throw MissingReferenceError("Cannot move '" + self.name() + "' under '" +
                                    newParent->gameObject().name() +
                                    "' while it is being destroyed");
    }
    if (newParent != nullptr && newParent->IsChildOf(*this)) {
        throw std::invalid_argument("Cannot make '" + self.name() +
                                    "' a child of its own descendant '" +
                                    newParent->gameObject().name() + "'");
    }
    // Must be read before parent_ changes, since the matrix is built through the current parents.
    // The checks that throw come earlier still, so a refused move leaves the hierarchy as it was.
    const Matrix4x4 world = localToWorldMatrix();

    auto& oldSiblings = self.parent_ != nullptr ? self.parent_->children_ : self.scene_->roots_;
    // From here until Add, this local pointer is the sole owner of the object.
    std::unique_ptr<GameObject> owned = oldSiblings.Take(self);

    Engine& engine = self.engine();
    if (newParent != nullptr) {
        GameObject& parentObject = newParent->gameObject();
        self.parent_ = &parentObject;
        parentObject.children_.Add(std::move(owned));
        self.SetScene(*parentObject.scene_);
    } else {
        self.parent_ = nullptr;
        // An object detached inside the staging scene becomes a root of the active scene; others
        // stay in their own scene.
        Scene& scene =
            self.scene_ == engine.stagingScene_.get() ? engine.activeScene() : *self.scene_;
        scene.roots_.Add(std::move(owned));
        self.SetScene(scene);
    }
    if (worldPositionStays) {
        const Matrix4x4 parentWorld =
            newParent != nullptr ? newParent->localToWorldMatrix() : Matrix4x4(1.0f);
        // Cancels the new parent's transform: with no rotation or scaling, world x 5 under a
        // parent at x 3 gives local x 2.
        SetLocalFromMatrix(glm::inverse(parentWorld) * world);
    }
    self.UpdateActiveInHierarchy();
}

Vector3 Transform::localEulerAngles() const {
    // The rotation is stored as a quaternion, so the angles read back can differ from those set
    // while meaning the same rotation.
    return QuaternionToEuler(localRotation_);
}

void Transform::SetLocalEulerAngles(const Vector3& degrees) {
    localRotation_ = EulerToQuaternion(degrees);
}

Vector3 Transform::position() const {
    // GLM matrices are column-major, and column 3 holds the translation.
    return Vector3(localToWorldMatrix()[3]);
}

void Transform::SetPosition(const Vector3& position) {
    const Transform* up = parent();
    localPosition_ = up != nullptr ? up->InverseTransformPoint(position) : position;
}

Quaternion Transform::rotation() const {
    Quaternion result = localRotation_;
    for (const Transform* up = parent(); up != nullptr; up = up->parent()) {
        // Ancestors multiply from the left, so the innermost rotation applies first. Scale plays
        // no part here.
        result = up->localRotation_ * result;
    }
    return result;
}

void Transform::SetRotation(const Quaternion& rotation) {
    const Transform* up = parent();
    // Chosen so that the parent's world rotation times the new local one gives the requested
    // rotation.
    localRotation_ = up != nullptr ? glm::inverse(up->rotation()) * rotation : rotation;
}

Vector3 Transform::eulerAngles() const {
    return QuaternionToEuler(rotation());
}

void Transform::SetEulerAngles(const Vector3& degrees) {
    SetRotation(EulerToQuaternion(degrees));
}

// Multiplies scales per axis and ignores rotations, so 2 under 3 gives 6, but the result is
// inexact where a rotated child sits under a non-uniformly scaled parent.
Vector3 Transform::lossyScale() const {
    Vector3 result = localScale_;
    for (const Transform* up = parent(); up != nullptr; up = up->parent()) {
        result *= up->localScale_;
    }
    return result;
}

// Translation times rotation times scale: a point is scaled first, then rotated, then moved.
Matrix4x4 Transform::localMatrix() const {
    Matrix4x4 m = glm::translate(Matrix4x4(1.0f), localPosition_);
    m *= glm::mat4_cast(localRotation_);
    return glm::scale(m, localScale_);
}

Matrix4x4 Transform::localToWorldMatrix() const {
    const Transform* up = parent();
    return up != nullptr ? up->localToWorldMatrix() * localMatrix() : localMatrix();
}

Matrix4x4 Transform::worldToLocalMatrix() const {
    return glm::inverse(localToWorldMatrix());
}

Vector3 Transform::TransformPoint(const Vector3& point) const {
    // The w of 1 lets the translation take effect.
    return Vector3(localToWorldMatrix() * Vector4(point, 1.0f));
}

Vector3 Transform::InverseTransformPoint(const Vector3& point) const {
    return Vector3(worldToLocalMatrix() * Vector4(point, 1.0f));
}

void Transform::CopyPlacementFrom(const Transform& other) {
    localPosition_ = other.localPosition_;
    localRotation_ = other.localRotation_;
    localScale_ = other.localScale_;
}

// Skew and perspective are discarded, so a sheared matrix is not reproduced exactly. A matrix that
// cannot be decomposed, such as one with a zero scale, leaves the placement untouched. On a
// RectTransform, the changed position is picked up by the next AbsorbLocalMove.
void Transform::SetLocalFromMatrix(const Matrix4x4& local) {
    Vector3 scale;
    Quaternion rotation;
    Vector3 translation;
    Vector3 skew;
    Vector4 perspective;
    if (glm::decompose(local, scale, rotation, translation, skew, perspective)) {
        localPosition_ = translation;
        localRotation_ = glm::normalize(rotation);
        localScale_ = scale;
    }
}

void RectTransform::CopyPlacementFrom(const Transform& other) {
    Transform::CopyPlacementFrom(other);
    if (const auto* rect = dynamic_cast<const RectTransform*>(&other)) {
        anchorMin_ = rect->anchorMin_;
        anchorMax_ = rect->anchorMax_;
        pivot_ = rect->pivot_;
        // Read through the accessor so that a pending move of the source is absorbed before
        // copying.
        anchoredPosition_ = rect->anchoredPosition();
        sizeDelta_ = rect->sizeDelta_;
    }
    // Marks the copied position as already accounted for; otherwise the next read would recompute
    // the anchored position against this object's own parent.
    writtenLocal_ = Vector2(localPosition());
}

void RectTransform::SetAnchorMin(const Vector2& v) {
    // A pending move must be converted with the old anchors, because the reference point shifts
    // once they change. The other anchor and the pivot follow the same order.
    AbsorbLocalMove();
    anchorMin_ = v;
    ApplyAnchoredPosition();
}

void RectTransform::SetAnchorMax(const Vector2& v) {
    AbsorbLocalMove();
    anchorMax_ = v;
    ApplyAnchoredPosition();
}

void RectTransform::SetPivot(const Vector2& v) {
    AbsorbLocalMove();
    pivot_ = v;
    ApplyAnchoredPosition();
}

const Vector2& RectTransform::anchoredPosition() const {
    AbsorbLocalMove();
    return anchoredPosition_;
}

void RectTransform::SetAnchoredPosition(const Vector2& v) {
    anchoredPosition_ = v;
    ApplyAnchoredPosition();
}

// Children keep their local positions when this size changes, until ApplyAnchoredPosition runs on
// them.
void RectTransform::SetSizeDelta(const Vector2& v) {
    AbsorbLocalMove();
    sizeDelta_ = v;
    ApplyAnchoredPosition();
}

namespace {
const RectTransform* RectParent(const Transform& child) {
    // Gives null both for a root and for a parent that is not a RectTransform.
    return dynamic_cast<const RectTransform*>(child.parent());
}
}  // namespace

Rect RectTransform::rect() const {
    const RectTransform* up = RectParent(*this);
    const Vector2 parentSize = up != nullptr ? up->rect().size() : Vector2(0, 0);
    // The anchors' spread takes a share of the parent and sizeDelta_ is added: a parent 200 wide,
    // anchors 0 and 1 and a delta of -20 give 180. With pivot 0.5, x then starts at -90.
    const Vector2 size = parentSize * (anchorMax_ - anchorMin_) + sizeDelta_;
    return {-pivot_.x * size.x, -pivot_.y * size.y, size.x, size.y};
}

Vector2 RectTransform::AnchorReference() const {
    const RectTransform* up = RectParent(*this);
    if (up == nullptr) {
        // With no parent rectangle, anchored and local positions coincide.
        return {0, 0};
    }
    const Rect parentRect = up->rect();
    // The pivot picks a point between the anchors. For a parent spanning -100 to 100, anchors 0
    // and 0.5 with pivot 0.5 give 0.25, so the reference is -100 + 200 * 0.25 = -50.
    const Vector2 anchor = anchorMin_ + (anchorMax_ - anchorMin_) * pivot_;
    return parentRect.min() + parentRect.size() * anchor;
}

void RectTransform::AbsorbLocalMove() const {
    const Vector2 local(localPosition());
    // Exact comparison works because writtenLocal_ holds the very values last stored, not
    // recomputed ones.
    if (local != writtenLocal_) {
        anchoredPosition_ = local - AnchorReference();
        writtenLocal_ = local;
    }
}

void RectTransform::ApplyAnchoredPosition() {
    AbsorbLocalMove();
    const Vector2 local = AnchorReference() + anchoredPosition_;
    // Anchoring governs x and y; z is carried over.
    SetLocalPosition({local.x, local.y, localPosition().z});
    // Without this, the next AbsorbLocalMove would take this write for an outside move.
    writtenLocal_ = local;
}

std::array<Vector3, 4> RectTransform::GetWorldCorners() const {
    const Rect r = rect();
    const Matrix4x4 world = localToWorldMatrix();
    // The rectangle lies in the local plane z = 0.
    auto at = [&](float x, float y) { return Vector3(world * Vector4(x, y, 0, 1)); };
    const Vector2 lo = r.min();
    const Vector2 hi = r.max();
    return {at(lo.x, lo.y), at(lo.x, hi.y), at(hi.x, hi.y), at(hi.x, lo.y)};
}

Rect RectTransform::worldRect() const {
    const auto corners = GetWorldCorners();
    // Starting from a corner rather than zero keeps the origin out of the bounds. For a rotated
    // rectangle the result is larger than the rectangle itself: a 100 by 100 square turned 45
    // degrees in its plane spans about 141 each way.
    Vector2 lo(corners[0]);
    Vector2 hi(corners[0]);
    for (const Vector3& corner : corners) {
        lo = glm::min(lo, Vector2(corner));
        hi = glm::max(hi, Vector2(corner));
    }
    return Rect::MinMax(lo, hi);
}

}  // namespace engine
