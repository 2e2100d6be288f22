/*
 * Computes signed angles and random ground offsets; an angle's size comes from all three
 * components, its sign from x and z alone.
 */
#include "framework/common/VectorUtils.h"

#include <algorithm>
#include <cmath>

#include "platform/random.h"

float VectorUtils::RealAngle(const engine::Vector3& a, const engine::Vector3& b) {
    const double d =
        std::sqrt(static_cast<double>(glm::dot(a, a)) * static_cast<double>(glm::dot(b, b)));
    if (d < 1e-15) {
        return 0.0f;
    }
    // Rounding can push the ratio just past 1, where acos would give NaN.
    const double cosine = std::clamp(static_cast<double>(glm::dot(a, b)) / d, -1.0, 1.0);
    const auto angle = static_cast<float>(std::acos(cosine) * 57.29578);
    return static_cast<float>(GetOrientation(a, b)) * angle;
}

// Parallel and opposite vectors both give 0, hence +1, so RealAngle reports opposite ones as +180.
int VectorUtils::GetOrientation(const engine::Vector3& a, const engine::Vector3& b) {
    return a.z * b.x - a.x * b.z >= 0 ? 1 : -1;
}

int VectorUtils::GetOrientation(const engine::Vector2& a, const engine::Vector2& b) {
    return a.y * b.x - a.x * b.y >= 0 ? 1 : -1;
}

engine::Vector3 VectorUtils::GetRandomPos(float radius) {
    const float x = engine::Random::Range(-radius, radius);
    const float z = engine::Random::Range(-radius, radius);
    return {x, 0.0f, z};
}
