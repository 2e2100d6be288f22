/*
 * Checks that RetryDelaySeconds gives 0 for zero or fewer failures, then doubles from one second:
 * 5 failures give 2^4 = 16, and 30 is the ceiling.
 */
#include <gtest/gtest.h>

#include <limits>

#include "platform/http/retry_backoff.h"

namespace {

TEST(RetryBackoffTest, DelaysDoubleFromOneSecondUpToThirty) {
    struct Case {
        int failures;
        double seconds;
    };
    // The int extremes guard against overflow in the doubling.
    const Case cases[] = {
        {std::numeric_limits<int>::min(), 0},
        {-1, 0},
        {0, 0},
        {1, 1},
        {2, 2},
        {3, 4},
        {4, 8},
        {5, 16},
        {6, 30},  // 32 is past the cap
        {7, 30},
        {1000, 30},
        {std::numeric_limits<int>::max(), 30},
    };
    for (const auto& [failures, seconds] : cases) {
        EXPECT_EQ(engine::RetryDelaySeconds(failures), seconds) << failures << " failures";
    }
}

}  // namespace
