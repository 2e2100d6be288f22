/*
 * Checks a set of small helpers: timestamps and local dates, MD5 texts, blank checks, cut
 * decimals, time spans, character lookup and a few scene functions. Results that depend on the
 * surroundings are pinned first, the wall clock with ScopedWallClock and the zone with
 * ScopedTimeZone, so exact values can be compared. Much of the rest concerns limits: what is cut
 * rather than rounded, what yields an empty optional or a marker text, and which exception bad
 * input raises.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "framework/common/UtilTools.h"
#include "platform/clock.h"
#include "platform/engine.h"
#include "support/time_zone.h"

using namespace std::chrono_literals;

// The default unit is seconds and `true` asks for milliseconds. Stepping the engine moves the
// pinned clock as well: 1700000000123 + 1500 = 1700000001623.
TEST(UtilToolsTest, TimestampsFollowThePinnedWallClock) {
    engine::Engine engine;
    engine::ScopedWallClock clock(engine::WallClock::TimePoint(1700000000123ms));
    EXPECT_EQ(UtilTools::GetTimestamp(), 1700000000);
    EXPECT_EQ(UtilTools::GetTimestamp(true), 1700000000123);
    engine.Step(1.5);
    EXPECT_EQ(UtilTools::GetTimestamp(true), 1700000001623);
}

TEST(UtilToolsTest, LocalDatesComeFromTheTimeZone) {
    ScopedTimeZone zone("Asia/Shanghai");
    // The moment is midnight in UTC, which is 08:00 in this zone.
    const DateTime midnight = UtilTools::ToDateTime(1700006400, false);  // 2023-11-15 08:00 local
    EXPECT_EQ(UtilTools::ToTimeYYYYMMDD(midnight), "2023-11-15");
    EXPECT_EQ(UtilTools::ToTime(midnight), "11/15/2023 08:00:00");
    EXPECT_EQ(midnight.utcOffsetSeconds, 8 * 3600);
    // One millisecond before the epoch must round down, not toward zero: 07:59:59 with 999
    // milliseconds, not 08:00:00 with -1.
    const DateTime beforeEpoch = UtilTools::ToDateTime(-1);  // milliseconds
    EXPECT_EQ(UtilTools::ToTime(beforeEpoch), "01/01/1970 07:59:59");
    EXPECT_EQ(beforeEpoch.millisecond, 999);
}

TEST(UtilToolsTest, DigestsAndBlankTexts) {
    EXPECT_EQ(UtilTools::Md5("abc"), "900150983CD24FB0D6963F7D28E17F72");
    EXPECT_EQ(UtilTools::Md5("\xe4\xb8\xad"), "AED1DFBC31703955E64806B799B67645");
    EXPECT_EQ(UtilTools::Md5(" \t "), std::nullopt);
    EXPECT_EQ(UtilTools::Md5(""), std::nullopt);
    EXPECT_EQ(UtilTools::Md5(std::nullopt), std::nullopt);
    // Despite its name this swaps the case of letters and drops other characters such as '-',
    // while digits stay. On the upper-case output of Md5 the effect is lower case. Empty text
    // gives no value, but a missing one throws.
    EXPECT_EQ(UtilTools::Md5ToLower("aB3-x"), "Ab3X");
    EXPECT_EQ(UtilTools::Md5ToLower(*UtilTools::Md5("abc")), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(UtilTools::Md5ToLower(""), std::nullopt);
    EXPECT_THROW(UtilTools::Md5ToLower(std::nullopt), std::invalid_argument);
    EXPECT_TRUE(UtilTools::IsNullOrEmpty(std::nullopt));
    // Blank includes Unicode spaces, here U+3000, U+00A0 and U+2003, and Md5 refuses the same
    // texts.
    for (const char* blank : {" \n", "\xE3\x80\x80", "\xC2\xA0 \t", "\xE2\x80\x83\xE3\x80\x80"}) {
        EXPECT_TRUE(UtilTools::IsNullOrEmpty(blank)) << blank;
        EXPECT_EQ(UtilTools::Md5(blank), std::nullopt) << blank;
    }
    EXPECT_FALSE(UtilTools::IsNullOrEmpty(" x "));
    EXPECT_FALSE(UtilTools::IsNullOrEmpty("\xE3\x80\x80x"));
}

// Decimals are cut toward zero, so -1.259 becomes -1.25, and trailing zeros are dropped. The float
// 0.29f is stored slightly below 0.29, yet it must not be cut to 0.28.
TEST(UtilToolsTest, CutDecimalsAndTimeSpans) {
    const struct {
        float value;
        const char* text;
    } cuts[] = {{1.25f, "1.25"}, {1.259f, "1.25"}, {2.5f, "2.5"},
                {3.0f, "3"},     {0.29f, "0.29"},  {-1.259f, "-1.25"}};
    for (const auto& c : cuts) {
        EXPECT_EQ(UtilTools::BaoliuLiangWei(c.value), c.text) << c.value;
    }
    EXPECT_EQ(UtilTools::ToDotEnd(3.14159f, 3), 3.141f);
    EXPECT_EQ(UtilTools::ToDotEnd(7.99f, 0), 7.0f);

    EXPECT_EQ(UtilTools::ToSecond(75), "01:15");
    EXPECT_EQ(UtilTools::ToSecond(59), "00:59");
    // Minutes are not carried into hours here, so 6000 seconds is "100:00". ToHMSecond does split
    // them: 3725 = 3600 + 2 * 60 + 5.
    EXPECT_EQ(UtilTools::ToSecond(6000), "100:00");
    EXPECT_EQ(UtilTools::ToHMSecond(3725), "01:02:05");
    EXPECT_EQ(UtilTools::ToHMSecond(0), "00:00:00");
    EXPECT_EQ(UtilTools::ToMinSecMS(75.5f), "01'15\"500");
    // 3.007f is stored just below 3.007 and must still show 007, not 006.
    EXPECT_EQ(UtilTools::ToMinSecMS(3.007f), "00'03\"007");
    EXPECT_EQ(UtilTools::ToMinSec(75.9f), "01'15");
}

TEST(UtilToolsTest, TimesBeyondTheirTypesAreClearErrors) {
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
    // The last two values are the first whole seconds whose count in milliseconds no longer fits
    // in 64 bits, one at each end.
    for (const std::int64_t seconds : {kMax, kMin, kMax / 1000 + 1, kMin / 1000 - 1}) {
        EXPECT_THROW(UtilTools::ToDateTime(seconds, false), std::out_of_range) << seconds;
    }

    // Whole seconds beyond 32 bits still split; NaN and values beyond 64 bits do not.
    EXPECT_EQ(UtilTools::ToMinSec(1e10f), "166666666'40");
    EXPECT_EQ(UtilTools::ToMinSecMS(1e10f), "166666666'40\"000");
    // NaN has its own exception type, so the flag picks which one to expect. 1e19 lies beyond the
    // 64-bit limit of about 9.22e18.
    const struct {
        float value;
        bool nan;
    } bad[] = {{std::nanf(""), true},
               {HUGE_VALF, false},
               {-HUGE_VALF, false},
               {1e19f, false},
               {-1e19f, false}};
    for (const auto& c : bad) {
        if (c.nan) {
            EXPECT_THROW(UtilTools::ToMinSec(c.value), std::invalid_argument);
            EXPECT_THROW(UtilTools::ToMinSecMS(c.value), std::invalid_argument);
        } else {
            EXPECT_THROW(UtilTools::ToMinSec(c.value), std::out_of_range) << c.value;
            EXPECT_THROW(UtilTools::ToMinSecMS(c.value), std::out_of_range) << c.value;
        }
    }
}

// The index counts characters, not bytes: 'b' has index 2 although it starts at byte 4. An index
// at or past the end gives the text "ERROR", but a negative one throws.
TEST(UtilToolsTest, CharactersByIndex) {
    EXPECT_EQ(UtilTools::GetIndex("abc", 2), "c");
    EXPECT_EQ(UtilTools::GetIndex("abc", 3), "ERROR");
    EXPECT_EQ(UtilTools::GetIndex("abc", 4), "ERROR");
    // The literal is split because 'b' is a hex digit and would otherwise be read as part of the
    // escape before it.
    EXPECT_EQ(UtilTools::GetIndex("a\xe4\xb8\xad"
                                  "b",
                                  1),
              "\xe4\xb8\xad");
    EXPECT_EQ(UtilTools::GetIndex("a\xe4\xb8\xad"
                                  "b",
                                  2),
              "b");
    EXPECT_THROW(UtilTools::GetIndex("abc", -1), std::out_of_range);
}

TEST(UtilToolsTest, SceneHelpers) {
    engine::Engine engine;
    auto host = engine::GameObject::Create("host");
    auto camera = UtilTools::GetOrAddComponent<engine::Camera>(*host);
    EXPECT_EQ(UtilTools::GetOrAddComponent<engine::Camera>(*host), camera);

    camera->SetPixelSize(800, 600);
    // The point lies straight ahead of the camera, so it lands in the middle of the 800 by 600
    // picture, and z keeps the distance of 10.
    const engine::Vector3 centre = UtilTools::WordToCanvasPos(*camera, {0, 0, 10});
    EXPECT_FLOAT_EQ(centre.x, 400);
    EXPECT_FLOAT_EQ(centre.y, 300);
    EXPECT_FLOAT_EQ(centre.z, 10);

    std::vector<engine::Ref<engine::Camera>> refs{camera, camera};
    UtilTools::SetNull(&refs);
    EXPECT_FALSE(refs[0]);
    EXPECT_FALSE(refs[1]);
    // A null list is accepted. The element type must be spelled out, since it cannot be deduced
    // from nullptr.
    UtilTools::SetNull<engine::Camera>(nullptr);
}
