/*
 * Checks that engine::Random repeats its sequence for the same seed and that its results stay
 * within the requested bounds.
 */
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "platform/random.h"

TEST(RandomTest, SeededRunsRepeatAndStayInRange) {
    auto draw = [] {
        std::vector<float> values;
        for (int i = 0; i < 100; ++i) {
            values.push_back(engine::Random::value());
        }
        return values;
    };
    engine::Random::InitState(11);
    const std::vector<float> first = draw();
    engine::Random::InitState(11);
    EXPECT_EQ(draw(), first);

    std::set<int> seen;
    for (int i = 0; i < 2000; ++i) {
        const float unit = engine::Random::value();
        ASSERT_GE(unit, 0.0f);
        ASSERT_LE(unit, 1.0f);
        // Float bounds may come in descending order.
        const float reversed = engine::Random::Range(5.0f, -5.0f);
        ASSERT_GE(reversed, -5.0f);
        ASSERT_LE(reversed, 5.0f);
        // The int form excludes its upper bound, so 3 never appears and the set below ends at 2.
        const int whole = engine::Random::Range(-2, 3);
        ASSERT_GE(whole, -2);
        ASSERT_LT(whole, 3);
        seen.insert(whole);
    }
    EXPECT_EQ(seen, (std::set<int>{-2, -1, 0, 1, 2}));
    EXPECT_EQ(engine::Random::Range(4, 4), 4);
    // With descending int bounds the first argument comes back.
    EXPECT_EQ(engine::Random::Range(7, 3), 7);
    EXPECT_EQ(engine::Random::Range(2.5f, 2.5f), 2.5f);
}
