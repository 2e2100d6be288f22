#pragma once
// Component-wise comparison of engine vectors with a tolerance.

#include <gtest/gtest.h>

#include "platform/math.h"

inline void ExpectVectorNear(const engine::Vector3& actual, const engine::Vector3& expected,
                             float tolerance) {
    EXPECT_NEAR(actual.x, expected.x, tolerance) << "x";
    EXPECT_NEAR(actual.y, expected.y, tolerance) << "y";
    EXPECT_NEAR(actual.z, expected.z, tolerance) << "z";
}
