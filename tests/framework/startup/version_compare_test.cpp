#include <gtest/gtest.h>

#include <string>

#include "framework/startup/VersionCompare.h"

namespace {

struct Pair {
    std::string v1;
    std::string v2;
    bool expected;
};

TEST(VersionCompareTest, V1GreaterThanV2PartByPart) {
    const Pair cases[] = {
        {"1.3.0", "1.2.7", true},
        {"1.2.7", "1.3.0", false},
        {"1.4.0", "1.3.9", true},
        {"2.0.0", "1.9.0", true},
        {"1.9.0", "2.0.0", false},
        {"1.0.3", "1.0.3", false},
        {"1.1.0", "1.0.9", true},
        {"1.0.10", "1.0.9", true},  // by value, not as text
        {"1.0.9", "1.0.10", false},
        {"1.02.0", "1.2.0", false},  // leading zeros do not count
        {"1.0.1", "", true},         // a missing local version reads as zeros
        {"", "", false},
        {"1.0", "1.0.5", false},      // only v1's parts are compared
        {"1.0.5", "1.0", true},       // a missing part of v2 reads as 0
        {"1.x.1", "1.0.0", true},     // a part that is not a number reads as 0
        {"1.0.3\r", "1.0.3", false},  // blanks around a part do not count
        {"1.99999999999999999999999999.0", "1.99999999999999999999999998.9", true},
        {"1.99999999999999999999999998.9", "1.99999999999999999999999999.0", false},
        {"1.100000000000000000000", "1.99999999999999999999", true},
    };
    for (const Pair& test : cases) {
        SCOPED_TRACE(test.v1 + " > " + test.v2);
        EXPECT_EQ(VersionCompare::CheckVersionV1DyV2(test.v1, test.v2), test.expected);
    }
}

TEST(VersionCompareTest, LocalAheadInMajorAndMinorOnly) {
    const Pair cases[] = {
        {"1.4.0", "1.3.9", true},
        {"2.0.0", "1.9.9", true},
        {"1.2.7", "1.3.0", false},
        {"1.9.0", "2.0.0", false},
        {"1.3.9", "1.3.0", false},  // parts beyond the second are ignored
        {"1.3.0", "1.3.9", false},
        {"1.10.0", "1.9.0", true},
        {"2.0.0", "10.0.0", false},
        {"1", "1.0", false},
        {"1.1", "1", true},
        {"123456789012345678901234567890.0", "123456789012345678901234567889.9", true},
    };
    for (const Pair& test : cases) {
        SCOPED_TRACE(test.v1 + " ahead of " + test.v2);
        EXPECT_EQ(VersionCompare::CheckLocalVersion(test.v1, test.v2), test.expected);
    }
}

TEST(VersionCompareTest, ServerVersionWellFormedness) {
    const Pair cases[] = {
        {"1.0.5", "1.0.3", true},
        {"1.0", "1.0", true},
        {"1.0.5.2", "1.0.3", true},
        {"1.0.5", "", true},  // no local version file yet
        {"99999999999999999999.0.0", "1.0.0", true},
        {"", "1.0.3", false},
        {"1.0", "1.0.3", false},  // fewer parts than the local version
        {"1", "", false},         // a version has major and minor
        {"1.a.5", "1.0.3", false},
        {"1..5", "1.0.3", false},
        {"1.0.", "1.0", false},
        {"-1.0.5", "1.0.3", false},
        {"1.0.5x", "1.0.3", false},
        {"<html>", "1.0.3", false},
    };
    for (const Pair& test : cases) {
        SCOPED_TRACE("server " + test.v1 + " local " + test.v2);
        EXPECT_EQ(VersionCompare::IsWellFormedServerVersion(test.v1, test.v2), test.expected);
    }
}

}  // namespace
