/*
 * Checks signed angles, the orientation sign and random positions drawn from the engine's seeded
 * generator.
 */
#include <gtest/gtest.h>

#include "framework/common/VectorUtils.h"
#include "platform/random.h"

// Turning from x to z is negative and from z to x positive. Edge cases are fixed too: a zero
// vector gives 0, opposite vectors give +180, and parallel vectors have orientation 1, not 0.
TEST(VectorUtilsTest, SignedAnglesAndOrientation) {
    EXPECT_FLOAT_EQ(VectorUtils::RealAngle({1, 0, 0}, {0, 0, 1}), -90.0f);
    EXPECT_FLOAT_EQ(VectorUtils::RealAngle({0, 0, 1}, {1, 0, 0}), 90.0f);
    EXPECT_FLOAT_EQ(VectorUtils::RealAngle({0, 0, 0}, {1, 0, 0}), 0.0f);
    EXPECT_FLOAT_EQ(VectorUtils::RealAngle({1, 0, 0}, {-2, 0, 0}), 180.0f);
    EXPECT_FLOAT_EQ(VectorUtils::RealAngle({3, 0, 0}, {3, 0, 0}), 0.0f);
    EXPECT_EQ(VectorUtils::GetOrientation(engine::Vector3(1, 0, 0), engine::Vector3(1, 0, 0)), 1);
    EXPECT_EQ(VectorUtils::GetOrientation(engine::Vector2(1, 0), engine::Vector2(0, 1)), -1);
    EXPECT_EQ(VectorUtils::GetOrientation(engine::Vector2(0, 1), engine::Vector2(1, 0)), 1);
}

TEST(VectorUtilsTest, RandomPositionsAreRepeatableAndInRange) {
    engine::Random::InitState(42);
    const engine::Vector3 first = VectorUtils::GetRandomPos(3);
    engine::Random::InitState(42);
    // Restoring the seed must reproduce the position exactly, so the function may not draw from
    // any other source.
    EXPECT_EQ(VectorUtils::GetRandomPos(3), first);
    for (int i = 0; i < 1000; ++i) {
        const engine::Vector3 p = VectorUtils::GetRandomPos(3);
        ASSERT_EQ(p.y, 0.0f);
        ASSERT_LE(std::abs(p.x), 3.0f);
        ASSERT_LE(std::abs(p.z), 3.0f);
    }
    // x is drawn before z from the same generator.
    engine::Random::InitState(7);
    // Separate statements fix the drawing order; as constructor arguments the two calls could run
    // in either order.
    const float x = engine::Random::Range(-1.0f, 1.0f);
    const float z = engine::Random::Range(-1.0f, 1.0f);
    engine::Random::InitState(7);
    EXPECT_EQ(VectorUtils::GetRandomPos(1), engine::Vector3(x, 0, z));
}
