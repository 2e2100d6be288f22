/*
 * Checks that one step of a fresh engine counts one frame.
 */
#include <gtest/gtest.h>

#include "platform/engine.h"

TEST(EngineSmoke, StepsFrames) {
    engine::Engine engine;
    engine.Step(0.5);
    EXPECT_EQ(engine.clock().frameCount, 1u);
}
