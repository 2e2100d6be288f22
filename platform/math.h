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

// Euler angles in degrees, applied Z first, then X, then Y (the engine's convention).
Quaternion EulerToQuaternion(const Vector3& degrees);
Vector3 QuaternionToEuler(const Quaternion& rotation);

}  // namespace engine
