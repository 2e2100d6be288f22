/*
 * Checks curve evaluation and scale tweens. The tween tests create an Engine first, step it by
 * fixed times and read the target's local scale, so the expected values follow from the time
 * stepped since the tween was made.
 */
#include <gtest/gtest.h>

#include "platform/engine.h"
#include "platform/tween.h"

namespace engine {
namespace {

AnimationCurve ClickCurve() {
    return AnimationCurve({{0, 0, 0, 0}, {0.5f, 0.2f, 0, 0}, {1, 0, 0, 0}});
}

TEST(AnimationCurve, CubicHermiteBetweenKeysAndFlatOutside) {
    const AnimationCurve click = ClickCurve();
    const AnimationCurve line = AnimationCurve::Linear(0, 1, 2, 5);
    struct Case {
        const AnimationCurve& curve;
        float time, value;
    };
    // At 0.125 the first segment is a quarter done: 3 * 0.0625 - 2 * 0.015625 is 0.15625 of the
    // rise to 0.2. The line goes from 1 to 5 in 2 seconds, so it is 3 at time 1.
    const Case cases[] = {
        {click, -1, 0},
        {click, 0, 0},
        {click, 0.25f, 0.1f},
        {click, 0.5f, 0.2f},
        {click, 0.75f, 0.1f},
        {click, 0.125f, 0.2f * (3 * 0.0625f - 2 * 0.015625f)},
        {click, 1, 0},
        {click, 9, 0},
        {line, 1, 3},
        {line, 0.5f, 2},
        {AnimationCurve(), 0.5f, 0},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(c.curve.Evaluate(c.time), c.value, 1e-6) << c.time;
    }
    AnimationCurve replaced = ClickCurve();
    // A key at a time already taken replaces the old one, so the count stays 3.
    replaced.AddKey({0.5f, 1, 0, 0});
    EXPECT_EQ(replaced.keys().size(), 3u);
    EXPECT_EQ(replaced.Evaluate(0.5f), 1);
}

TEST(Tween, ScalesByTheCurveOnUnscaledTimeAndCompletesOnce) {
    Engine engine;
    auto button = GameObject::Create("Button");
    engine.SetTimeScale(0);
    int completed = 0;
    Tween tween = Tween::Scale(button->transform(), {0, 0, 0}, 0.1f)
                      .SetEase(ClickCurve())
                      .SetUnscaledTime()
                      .OnComplete([&] { ++completed; });
    const float expected[] = {0.9f, 0.8f, 0.9f};  // start x (1 - curve(progress))
    for (float scale : expected) {
        engine.Step(0.025);
        EXPECT_NEAR(button->transform().localScale().x, scale, 1e-5);
    }
    EXPECT_TRUE(tween.active());
    EXPECT_EQ(completed, 0);
    // The fourth step completes the 0.1 seconds. The curve ends at 0, so the button is back at its
    // start scale, not at the target of 0.
    engine.Step(0.025);
    EXPECT_NEAR(button->transform().localScale().y, 1, 1e-6);
    EXPECT_EQ(completed, 1);
    EXPECT_FALSE(tween.active());
    engine.Step(0.025);
    EXPECT_EQ(completed, 1);
}

TEST(Tween, ScaledTimeStopsAtTimeScaleZeroAndTheFrameThatMadeItDoesNotCount) {
    Engine engine;
    auto object = GameObject::Create("Object");
    // Time stepped before the tween exists must not count: with it, the last check would find 3
    // instead of 2, halfway from 1 to 3.
    engine.Step(0.5);
    Tween tween = Tween::Scale(object->transform(), {3, 3, 3}, 1.0f);
    engine.SetTimeScale(0);
    engine.Step(0.5);
    EXPECT_EQ(object->transform().localScale().x, 1);
    engine.SetTimeScale(1);
    engine.Step(0.5);
    EXPECT_NEAR(object->transform().localScale().x, 2, 1e-5);
}

TEST(Tween, KillsAndDestroyedTargetsEndItSafely) {
    Engine engine;
    auto object = GameObject::Create("Object");
    int completed = 0;
    Tween killed =
        Tween::Scale(object->transform(), {2, 2, 2}, 1.0f).OnComplete([&] { ++completed; });
    // Kill(true) jumps to the end value and runs the callback at once.
    killed.Kill(true);
    EXPECT_EQ(object->transform().localScale().x, 2);
    EXPECT_EQ(completed, 1);

    Tween orphan =
        Tween::Scale(object->transform(), {5, 5, 5}, 1.0f).OnComplete([&] { ++completed; });
    engine.Step(0.1);
    DestroyImmediate(*object);
    engine.Step(2);
    EXPECT_FALSE(orphan.active());
    // Still the 1 from the killed tween: one whose target is gone ends without completing.
    EXPECT_EQ(completed, 1);
    auto other = GameObject::Create("Other");
    EXPECT_THROW(Tween::Scale(other->transform(), {1, 1, 1}, -1), std::invalid_argument);
}

}  // namespace
}  // namespace engine
