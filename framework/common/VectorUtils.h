#pragma once
// Angles and orientation on the horizontal plane.

#include "platform/math.h"

class VectorUtils {
  public:
    // The angle in degrees from a to b, positive when a.z·b.x − a.x·b.z ≥ 0 (a turn about the
    // vertical axis); 0 when either vector is (nearly) zero.
    static float RealAngle(const engine::Vector3& a, const engine::Vector3& b);
    // +1 when a.z·b.x − a.x·b.z ≥ 0, else −1.
    static int GetOrientation(const engine::Vector3& a, const engine::Vector3& b);
    // +1 when a.y·b.x − a.x·b.y ≥ 0, else −1.
    static int GetOrientation(const engine::Vector2& a, const engine::Vector2& b);
    // (x, 0, z), x then z drawn uniformly from [−radius, radius] by the engine's generator.
    static engine::Vector3 GetRandomPos(float radius);
};
