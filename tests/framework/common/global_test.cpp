#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "framework/common/Global.h"
#include "framework/common/RegisterCommonTypes.h"
#include "platform/clock.h"
#include "platform/device.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/template.h"
#include "sdk/common/SDKEventDispatcher.h"
#include "support/time_zone.h"

using namespace std::chrono_literals;

namespace {

engine::WallClock::TimePoint At(std::int64_t unixSeconds) {
    return engine::WallClock::TimePoint(std::chrono::seconds(unixSeconds));
}

class GlobalTest : public ::testing::Test {
  protected:
    GlobalTest() {
        Global::s_Start = false;
        Global::s_CurrentTimesamp = 0;
        Global::s_CurTimestampDay.clear();
        Global::s_NextDayTime = 0;
        Global::s_CurDay = 0;
    }

    // A fresh engine, for a test that runs several cases.
    void Restart() {
        app.reset();
        app = std::make_unique<engine::Engine>();
        ticks.clear();
        dayChanges = 0;
    }

    // A Global on a fresh object (or built from fields), started in a frame that advances no time.
    Global& Started(const nlohmann::json& fields = nlohmann::json::object()) {
        RegisterCommonTypes();
        const auto made = engine::Template::Parse(
            "Global", nlohmann::json{{"name", "Global"},
                                     {"components", {{{"type", "Global"}, {"fields", fields}}}}}
                          .dump());
        Global& global = *engine::Instantiate(*made)->GetComponent<Global>();
        global.m_TimeAcion = [this](std::int64_t now) { ticks.push_back(now); };
        global.m_UpdateDay = [this] { ++dayChanges; };
        app->Step(0);
        return global;
    }

    std::unique_ptr<engine::Engine> app = std::make_unique<engine::Engine>();
    std::vector<std::int64_t> ticks;
    int dayChanges = 0;
};

}  // namespace

TEST_F(GlobalTest, AddressesFollowIsTestAtEachRead) {
    Global& global = *engine::GameObject::Create("Global")->AddComponent<Global>();
    global.IsTest = true;
    EXPECT_EQ(Global::ServerIP(), "http://127.0.0.1:7015/");
    EXPECT_EQ(Global::DownLoadURL(), "http://127.0.0.1:8090/SampleGame/");
    global.IsTest = false;
    EXPECT_EQ(Global::ServerIP().rfind("https://", 0), 0u);
    EXPECT_EQ(Global::DownLoadURL().rfind("https://", 0), 0u);
    EXPECT_EQ(Global::DownLoadURL().substr(Global::DownLoadURL().size() - 10), "/download/");
    EXPECT_EQ(global.m_UserID, "test00000000001");
}

TEST_F(GlobalTest, TheFirstSceneSetsTheFieldsAndASecondCopyRemovesItself) {
    RegisterCommonTypes();
    const nlohmann::json scene = {{"roots",
                                   {{{"name", "Main"},
                                     {"components",
                                      {{{"type", "Global"},
                                        {"fields",
                                         {{"IsTest", true},
                                          {"Test_ServerIP", "http://127.0.0.1:9999/"},
                                          {"Test_Down_URL", "http://127.0.0.1:9998/Game/"},
                                          {"m_UserID", "u1"}}}}}}}}}};
    engine::SceneManager::RegisterScene("first", scene);
    engine::SceneManager::LoadScene("first");
    const engine::Ref<Global> first = Global::Instance;
    ASSERT_TRUE(first);
    EXPECT_EQ(Global::ServerIP(), "http://127.0.0.1:9999/");
    EXPECT_EQ(Global::DownLoadURL(), "http://127.0.0.1:9998/Game/");
    EXPECT_EQ(first->m_UserID, "u1");
    EXPECT_EQ(&first->gameObject().scene(), &app->dontDestroyOnLoadScene());

    engine::SceneManager::LoadScene("first");
    app->Step(0.1);
    EXPECT_EQ(Global::Instance, first);
    int globals = 0;
    app->ForEachRoot([&](const engine::GameObject& root) {
        globals += static_cast<int>(root.GetComponentsInChildren<Global>(true).size());
        return true;
    });
    EXPECT_EQ(globals, 1);
    engine::SceneManager::UnregisterScene("first");
}

TEST_F(GlobalTest, CountsOneSecondPerFrameAtMostAndOnlyPastOneSecond) {
    engine::ScopedWallClock clock(At(1000));
    Started();
    EXPECT_EQ(Global::s_CurrentTimesamp, 1000);
    app->Step(2.5);  // one second now, 1.5 kept
    EXPECT_EQ(ticks, std::vector<std::int64_t>{1001});
    app->Step(0.01);  // the kept backlog ticks again although the frame is short
    EXPECT_EQ(ticks, (std::vector<std::int64_t>{1001, 1002}));
    app->Step(0.01);
    EXPECT_EQ(ticks.size(), 2u);

    ticks.clear();
    engine::ScopedWallClock later(At(5000));
    app->SetApplicationFocus(false);
    app->Step(0);
    Global::s_Start = true;
    app->SetApplicationFocus(true);
    app->Step(0);  // the re-read on focus also clears the accumulated time
    EXPECT_EQ(Global::s_CurrentTimesamp, 5000);
    app->Step(1.0);  // exactly one second does not tick
    EXPECT_TRUE(ticks.empty());
    app->Step(0.001);
    EXPECT_EQ(ticks, std::vector<std::int64_t>{5001});
}

TEST_F(GlobalTest, FocusReReadsOnlyOnceTheGameHasStarted) {
    engine::ScopedWallClock clock(At(2000));
    Started();
    Global::s_CurrentTimesamp = 7;
    app->SetApplicationFocus(false);
    app->SetApplicationFocus(true);
    app->Step(0);
    EXPECT_EQ(Global::s_CurrentTimesamp, 7);
    Global::s_Start = true;
    app->SetApplicationFocus(false);
    app->Step(0);
    EXPECT_EQ(Global::s_CurrentTimesamp, 7);  // losing focus never re-reads
    app->SetApplicationFocus(true);
    app->Step(0);
    EXPECT_EQ(Global::s_CurrentTimesamp, 2000);
}

TEST_F(GlobalTest, DayNumbersUseTheWholeHoursOfTheLocalOffset) {
    const struct {
        const char* zone;
        std::int64_t now;
        std::int64_t day;
        std::int32_t secondsToMidnight;
        const char* date;
    } cases[] = {
        {"Asia/Shanghai", 0, 1, 16 * 3600, "1970-01-01"},
        {"Asia/Kolkata", 0, 1, 19 * 3600, "1970-01-01"},  // +5:30 counts as +5
        {"Asia/Kolkata", 1700000000, 19677, 74800, "2023-11-15"},
        {"America/St_Johns", 1700000000, 19676, 17200, "2023-11-14"},  // -3:30 counts as -3
        {"UTC", 1700000000, 19676, 6400, "2023-11-14"},
    };
    for (const auto& c : cases) {
        ScopedTimeZone zone(c.zone);
        Restart();
        engine::ScopedWallClock clock(At(c.now));
        Started();
        EXPECT_EQ(Global::s_CurrentTimesamp, c.now);
        EXPECT_EQ(Global::s_CurDay, c.day) << c.zone << " " << c.now;
        EXPECT_EQ(Global::s_NextDayTime, c.secondsToMidnight) << c.zone << " " << c.now;
        EXPECT_EQ(Global::s_CurTimestampDay, c.date) << c.zone << " " << c.now;
    }
}

TEST_F(GlobalTest, ADayChangeIsNoticedOnTheSixthTickAfterMidnight) {
    const struct {
        const char* zone;
        std::int64_t offset;
        // The day number counts whole hours only, so at UTC+5:30 it turns half an hour late.
        std::int64_t dayNumberStep;
    } cases[] = {{"Asia/Shanghai", 8 * 3600, 1}, {"Asia/Kolkata", 5 * 3600 + 1800, 0}};
    for (const auto& c : cases) {
        ScopedTimeZone zone(c.zone);
        const std::int64_t start = 1700006400 - c.offset - 2;  // 23:59:58 local on 2023-11-14
        Restart();
        engine::ScopedWallClock clock(At(start));
        engine::ScopedLogCapture log;
        Started();
        EXPECT_EQ(Global::s_CurTimestampDay, "2023-11-14");
        EXPECT_EQ(Global::s_NextDayTime, c.offset % 3600 + 2) << c.zone;
        const std::int64_t dayBefore = Global::s_CurDay;
        // Frames of a quarter second: one tick every fourth frame, without drift.
        auto tickOnce = [&] {
            const std::size_t before = ticks.size();
            while (ticks.size() == before) {
                app->Step(0.25);
            }
        };
        for (int i = 1; i <= 5; ++i) {
            tickOnce();
        }
        EXPECT_EQ(Global::s_CurrentTimesamp, start + 5) << c.zone;  // three seconds past midnight
        EXPECT_EQ(dayChanges, 0) << c.zone;
        tickOnce();
        EXPECT_EQ(dayChanges, 1) << c.zone;
        EXPECT_EQ(Global::s_CurTimestampDay, "2023-11-15");
        EXPECT_EQ(Global::s_CurDay, dayBefore + c.dayNumberStep) << c.zone;
        EXPECT_EQ(Global::s_CurrentTimesamp, start + 6);
        EXPECT_EQ(log.Count("不是同一天"), 1u);
        for (int i = 0; i < 12; ++i) {
            tickOnce();
        }
        EXPECT_EQ(dayChanges, 1) << c.zone;
        EXPECT_EQ(Global::s_CurrentTimesamp, start + 18);
        EXPECT_EQ(ticks.back(), start + 18);
    }
}

TEST_F(GlobalTest, TheTestDayOffsetCountsOnlyOnADesktopDevelopmentRun) {
    const struct {
        engine::PlatformKind platform;
        bool developmentRun;
        std::int64_t expected;
        const char* logged;
    } cases[] = {
        {engine::PlatformKind::Android, false, 3000, "<color=#FF0000>m_TestDayNum: 0</color>"},
        {engine::PlatformKind::MacEditor, false, 3000, "<color=#FF0000>m_TestDayNum: 0</color>"},
        {engine::PlatformKind::WindowsEditor, true, 3000 + 3 * 86400,
         "<color=#FF0000>m_TestDayNum: 3</color>"},
    };
    for (const auto& c : cases) {
        engine::DeviceProfile profile;
        profile.platform = c.platform;
        profile.desktopDevelopmentRun = c.developmentRun;
        engine::ScopedDevice device(profile);
        Restart();
        engine::ScopedWallClock clock(At(3000));
        engine::ScopedLogCapture log;
        Started({{"m_Day", 3}});
        EXPECT_EQ(Global::s_CurrentTimesamp, c.expected);
        EXPECT_TRUE(log.Contains(c.logged)) << c.logged;
    }
}

TEST_F(GlobalTest, ADuplicateLeavesTheClockToTheFirst) {
    engine::DeviceProfile profile;
    profile.platform = engine::PlatformKind::WindowsEditor;
    profile.desktopDevelopmentRun = true;
    engine::ScopedDevice device(profile);
    Restart();
    engine::ScopedWallClock clock(At(3000));
    Started({{"m_Day", 3}});
    ASSERT_EQ(Global::s_CurrentTimesamp, 3000 + 3 * 86400);

    engine::GameObject::Create("Second")->AddComponent<Global>();
    app->Step(1.5);  // the duplicate neither starts (re-reading without the offset) nor ticks
    EXPECT_EQ(Global::s_CurrentTimesamp, 3000 + 3 * 86400 + 1);
    EXPECT_EQ(ticks, std::vector<std::int64_t>{3000 + 3 * 86400 + 1});
}

TEST_F(GlobalTest, AnAdsCloseReReadsTheClock) {
    engine::ScopedWallClock clock(At(4000));
    Global& global = Started();
    auto& bus = SDK::Common::SDKEventDispatcher::Instance();
    Global::s_CurrentTimesamp = 7;
    bus.Dispatch(SDK::Common::SDKEventDispatcher::AdShow, std::any(true));
    EXPECT_EQ(Global::s_CurrentTimesamp, 7);
    bus.Dispatch(SDK::Common::SDKEventDispatcher::AdShow, std::any(false));
    EXPECT_EQ(Global::s_CurrentTimesamp, 4000);

    // A duplicate removes itself without listening; the first one stops listening when destroyed.
    engine::GameObject::Create("Second")->AddComponent<Global>();
    app->Step(0);
    EXPECT_EQ(Global::Instance.get(), &global);
    engine::Destroy(global.gameObject());
    app->Step(0);
    Global::s_CurrentTimesamp = 7;
    bus.Dispatch(SDK::Common::SDKEventDispatcher::AdShow, std::any(false));
    EXPECT_EQ(Global::s_CurrentTimesamp, 7);
}
