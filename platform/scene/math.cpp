#include "platform/math.h"

#include <cmath>

#include <glm/gtc/constants.hpp>

namespace engine {

Quaternion EulerToQuaternion(const Vector3& degrees) {
    const Vector3 radians = glm::radians(degrees);
    const Quaternion x = glm::angleAxis(radians.x, Vector3(1, 0, 0));
    const Quaternion y = glm::angleAxis(radians.y, Vector3(0, 1, 0));
    const Quaternion z = glm::angleAxis(radians.z, Vector3(0, 0, 1));
    return y * x * z;
}

namespace {

float Wrap360(float degrees) {
    float wrapped = std::fmod(degrees, 360.0f);
    if (wrapped < 0) {
        wrapped += 360.0f;
    }
    return wrapped >= 360.0f ? 0.0f : wrapped;
}

}  // namespace

Vector3 QuaternionToEuler(const Quaternion& q) {
    // Inverse of y * x * z: read the rotation matrix's columns. In double precision, so that
    // pitches close to a quarter turn still tell yaw and roll apart.
    const glm::dmat3 m = glm::mat3_cast(glm::normalize(glm::dquat(q)));
    const double sinX = -m[2][1];
    const double cosX = std::hypot(m[2][0], m[2][2]);
    const double x = std::atan2(sinX, cosX);
    double y;
    double z;
    if (cosX > 1e-6) {
        y = std::atan2(m[2][0], m[2][2]);
        z = std::atan2(m[0][1], m[1][1]);
    } else {
        // Gimbal lock: fold the whole turn into y.
        y = std::atan2(-m[0][2], m[0][0]);
        z = 0;
    }
    auto degrees = [](double radians) {
        return Wrap360(static_cast<float>(glm::degrees(radians)));
    };
    return {degrees(x), degrees(y), degrees(z)};
}

Rect Rect::Intersect(const Rect& other) const {
    const Vector2 lo = glm::max(min(), other.min());
    const Vector2 hi = glm::max(lo, glm::min(max(), other.max()));
    return MinMax(lo, hi);
}

}  // namespace engine
