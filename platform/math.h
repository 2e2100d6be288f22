#pragma once
// Vector, rotation and matrix types of the engine, on GLM.

#define GLM_FORCE_CTOR_INIT
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace engine {

using Vector2 = glm::vec2;
using Vector3 = glm::vec3;
using Vector4 = glm::vec4;
using Quaternion = glm::quat;
using Matrix4x4 = glm::mat4;

// Linear RGBA, each channel 0 to 1.
struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    friend bool operator==(const Color&, const Color&) = default;
};

// An axis-aligned rectangle: x and y are its minimum corner.
struct Rect {
    float x = 0, y = 0, width = 0, height = 0;

    Vector2 min() const { return {x, y}; }
    Vector2 max() const { return {x + width, y + height}; }
    Vector2 size() const { return {width, height}; }
    Vector2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
    // Half-open on the maximum side, so neighbouring rectangles never both contain a point.
    bool Contains(const Vector2& p) const {
        return p.x >= x && p.y >= y && p.x < x + width && p.y < y + height;
    }
    static Rect MinMax(const Vector2& lo, const Vector2& hi) {
        return {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
    }
    // The overlap; empty (zero size) when there is none.
    Rect Intersect(const Rect& other) const;
    friend bool operator==(const Rect&, const Rect&) = default;
};

// Euler angles in degrees, applied Z first, then X, then Y (the engine's convention).
Quaternion EulerToQuaternion(const Vector3& degrees);
Vector3 QuaternionToEuler(const Quaternion& rotation);

}  // namespace engine
