/*
 * Checks Global, the component that loads the packaged settings, stays single across scene loads
 * and keeps a one-second clock with a day count. The fixture clears Global's static fields, and
 * Started builds a Global from a template, hooks its two callbacks and runs a first frame of zero
 * length. Tests then drive time by stepping the engine and read the result from the static fields
 * and the recorded ticks. Device, time zone and wall clock are replaced for a scope and must be in
 * place before the Global is made, because it reads them as it comes up.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "framework/codec/SecurityUtil.h"
#include "framework/common/Global.h"
#include "framework/common/RegisterCommonTypes.h"
#include "platform/clock.h"
#include "platform/device.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/template.h"
#include "sdk/common/SDKEventDispatcher.h"
#include "support/content_device.h"
#include "support/temp_dir.h"
#include "support/time_zone.h"

using namespace std::chrono_literals;

namespace {

// Makes a wall clock time from Unix seconds, the same unit as s_CurrentTimesamp, so a test can
// compare the two numbers directly.
engine::WallClock::TimePoint At(std::int64_t unixSeconds) {
    return engine::WallClock::TimePoint(std::chrono::seconds(unixSeconds));
}

class GlobalTest : public ::testing::Test {
  protected:
    // These fields are static and outlive an engine, so values left by an earlier test in the same
    // process would leak into this one.
    GlobalTest() {
        Global::s_Start = false;
        Global::s_CurrentTimesamp = 0;
        Global::s_CurTimestampDay.clear();
        Global::s_NextDayTime = 0;
        Global::s_CurDay = 0;
    }

    // A desktop device whose package data folder holds settings as the framework settings file.
    void PackageSettings(const std::string& settings) {
        // Replaces the folder of an earlier case, so no old settings file can be left behind in
        // it.
        packageFolder.emplace();
        packageFolder->Write(std::string(FrameworkSettings::kFileName), settings);
        engine::DeviceProfile profile;
        profile.platform = engine::PlatformKind::Linux;
        profile.packageDataFolder = packageFolder->path().string();
        // The previous device ends before the next one is made, so the two never overlap.
        device.reset();
        device.emplace(profile);
    }
    static std::string FixtureSettings() {
        return test_support::ReadFile(test_support::ContentSource() / FrameworkSettings::kFileName);
    }

    // A fresh engine, for a test that runs several cases.
    void Restart() {
        // The old engine must be gone before the new one is built; assigning alone would create
        // the second while the first still exists. Global's static fields are not cleared here and
        // keep their values until the next Global sets them.
        app.reset();
        app = std::make_unique<engine::Engine>();
        ticks.clear();
        dayChanges = 0;
    }

    // A Global on a fresh object (or built from fields), started in a frame that advances no time.
    Global& Started(const nlohmann::json& fields = nlohmann::json::object()) {
        // The template below names its component by the string "Global", so the type has to be
        // registered before it is parsed and instantiated.
        RegisterCommonTypes();
        const auto made = engine::Template::Parse(
            "Global", nlohmann::json{{"name", "Global"},
                                     {"components", {{{"type", "Global"}, {"fields", fields}}}}}
                          .dump());
        Global& global = *engine::Instantiate(*made)->GetComponent<Global>();
        // Both callbacks are hooked before the first frame, so no tick or day change can be
        // missed. They write into the fixture, and Restart empties what they recorded.
        global.m_TimeAcion = [this](std::int64_t now) { ticks.push_back(now); };
        global.m_UpdateDay = [this] { ++dayChanges; };
        // The zero-length frame lets the component start without adding time, so the clock still
        // shows the exact wall time. The returned reference is good only while the object lives,
        // so not past a Restart.
        app->Step(0);
        return global;
    }

    // Members are destroyed in reverse order: the engine with its Global goes first, then the
    // device it ran on, then the folder that device points to. Keep this order when adding fields.
    std::optional<test_support::TempDir> packageFolder;
    std::optional<engine::ScopedDevice> device;
    std::unique_ptr<engine::Engine> app = std::make_unique<engine::Engine>();
    std::vector<std::int64_t> ticks;
    int dayChanges = 0;
};

}  // namespace

TEST_F(GlobalTest, AddressesFollowIsTestAtEachRead) {
    // The file must be packaged before the component is added, since the settings are read at
    // creation.
    PackageSettings(FixtureSettings());
    Global& global = *engine::GameObject::Create("Global")->AddComponent<Global>();
    global.IsTest = true;
    EXPECT_EQ(Global::ServerIP(), "http://127.0.0.1:7015/");
    EXPECT_EQ(Global::DownLoadURL(), "http://127.0.0.1:8090/SampleGame/");
    // Switching the flag on the same object must change both addresses at once, so neither may be
    // cached at creation.
    global.IsTest = false;
    EXPECT_EQ(Global::ServerIP(), "http://127.0.0.1:7016/");
    EXPECT_EQ(Global::DownLoadURL(), "http://127.0.0.1:8091/download/");
    // No fields were given here, so this is the built-in user id; a scene can override it.
    EXPECT_EQ(global.m_UserID, "test00000000001");
}

// The app package carries the settings; the first Global reads them at creation, before game
// code runs, and from then on the scrambling key cannot be replaced.
TEST_F(GlobalTest, TheFirstGlobalLoadsThePackagedSettingsAndLocksTheKey) {
    test_support::ContentDevice content;
    const FrameworkSettings packaged = FrameworkSettings::Parse(FixtureSettings());
    engine::GameObject::Create("Global")->AddComponent<Global>();
    EXPECT_EQ(Global::ServerIP(), packaged.Release_ServerIP);
    EXPECT_EQ(Global::DownLoadURL(), packaged.Release_Down_URL);
    EXPECT_EQ(Global::Settings().downloadWorkerCount, packaged.downloadWorkerCount);
    EXPECT_EQ(Global::Settings().updateSigningKey, packaged.updateSigningKey);

    // Combining a zero byte with a key byte by XOR gives the key byte itself, so three zero bytes
    // come back as the first three bytes of the key.
    std::vector<std::uint8_t> bytes(3, 0);
    SecurityUtil::Xor(bytes);
    EXPECT_EQ(bytes,
              std::vector<std::uint8_t>(packaged.xorScale.begin(), packaged.xorScale.begin() + 3));
    // Once the first Global has locked the key, both forms of Configure and a second LockKey must
    // throw.
    EXPECT_THROW(SecurityUtil::Configure(SecurityUtil::Key{}), std::logic_error);
    EXPECT_THROW(SecurityUtil::Configure(FixtureSettings()), std::logic_error);
    EXPECT_THROW((void)SecurityUtil::LockKey(SecurityUtil::Key{}), std::logic_error);
    // A refused call must also leave the key as it was, not just throw.
    EXPECT_EQ(SecurityUtil::xorScale(), packaged.xorScale);

    app.reset();  // the run ends with its Global, and its key with it
    EXPECT_FALSE(SecurityUtil::IsConfigured());
    EXPECT_NO_THROW(SecurityUtil::Configure(SecurityUtil::Key{}));
}

// Settings without a key load whole; the start says once that updates go unchecked, and only
// then.
TEST_F(GlobalTest, SettingsWithoutAKeyLoadAndWarnOnceThatUpdatesAreUnchecked) {
    for (const bool keyed : {true, false}) {
        SCOPED_TRACE(keyed ? "with a key" : "without a key");
        nlohmann::json settings = nlohmann::json::parse(FixtureSettings());
        if (!keyed) {
            settings.erase("updateSigningKey");
        }
        // The edited settings go into a new package before Restart, so the Global made next reads
        // this case's file and not the last one.
        PackageSettings(settings.dump());
        Restart();
        // The capture has to begin before the Global is created, or a message logged during
        // loading would be lost.
        engine::ScopedLogCapture log;
        engine::GameObject::Create("Global")->AddComponent<Global>();
        app->Step(0);
        // A frame long enough to tick shows that the warning belongs to the start and is not
        // repeated while running.
        app->Step(1.5);
        EXPECT_EQ(Global::Settings().updateSigningKey.has_value(), keyed);
        EXPECT_EQ(Global::Settings().Release_Down_URL, "http://127.0.0.1:8091/download/");
        EXPECT_EQ(log.Count(Global::kUncheckedUpdatesWarning), keyed ? 0u : 1u);
        EXPECT_FALSE(log.Contains("The framework settings were not loaded"));
    }
}

// No silent defaults: without valid settings the addresses and the scrambling fail and say why.
TEST_F(GlobalTest, MissingOrBadSettingsAreLoggedAndFailEveryReader) {
    const struct {
        const char* what;
        // Null is the case without a file; an empty or broken text would still be a file that can
        // be read.
        const char* settings;  // none: no file
        const char* reason;
    } cases[] = {
        {"no file", nullptr, "Cannot read"},
        {"not JSON", "{", "not a JSON object"},
        {"incomplete settings", R"({"Test_ServerIP": "http://127.0.0.1:7015/"})",
         "Release_ServerIP"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.settings != nullptr) {
            PackageSettings(c.settings);
        } else {
            PackageSettings(FixtureSettings());
            // The package is set up as usual and only the file is taken away, so the folder and
            // device exist and the missing file is the single difference.
            std::filesystem::remove(*packageFolder / std::string(FrameworkSettings::kFileName));
        }
        Restart();
        engine::ScopedLogCapture log;
        Global& global = *engine::GameObject::Create("Global")->AddComponent<Global>();
        EXPECT_TRUE(log.Contains("The framework settings were not loaded"));
        EXPECT_TRUE(log.Contains(c.reason));
        // With no settings there is no signing key either, so the warning appears here too, once
        // per start.
        EXPECT_EQ(log.Count(Global::kUncheckedUpdatesWarning), 1u);
        for (const bool isTest : {true, false}) {
            global.IsTest = isTest;
            // Both readers are static functions of one signature, so the loop can call them
            // through pointers. Each must fail with IsTest on and off, with a message that names
            // the settings file.
            for (const auto& read : {&Global::ServerIP, &Global::DownLoadURL}) {
                try {
                    read();
                    ADD_FAILURE() << "an address without settings";
                } catch (const std::runtime_error& error) {
                    EXPECT_NE(std::string(error.what()).find(FrameworkSettings::kFileName),
                              std::string::npos)
                        << error.what();
                }
            }
        }
        std::vector<std::uint8_t> bytes(3, 0);
        EXPECT_THROW(SecurityUtil::Xor(bytes), std::logic_error);
        // Xor must throw before it touches the buffer, so the caller's bytes are not left half
        // changed.
        EXPECT_EQ(bytes, std::vector<std::uint8_t>(3, 0));
        // A failed load still closes the key: Configure is refused with a logic_error just as
        // after a good load.
        EXPECT_THROW(SecurityUtil::Configure(SecurityUtil::Key{}), std::logic_error)
            << "game code cannot put in a key of its own either";
    }
}

TEST_F(GlobalTest, TheFirstSceneSetsTheFieldsAndASecondCopyRemovesItself) {
    RegisterCommonTypes();
    const nlohmann::json scene = {
        {"roots",
         {{{"name", "Main"},
           {"components",
            {{{"type", "Global"}, {"fields", {{"IsTest", true}, {"m_UserID", "u1"}}}}}}}}}};
    // Loading the scene creates the Global, so the package has to be ready first.
    PackageSettings(FixtureSettings());
    engine::SceneManager::RegisterScene("first", scene);
    engine::SceneManager::LoadScene("first");
    const engine::Ref<Global> first = Global::Instance;
    ASSERT_TRUE(first);
    // The scene sets IsTest to true, so these are the test addresses and prove that the field
    // arrived.
    EXPECT_EQ(Global::ServerIP(), "http://127.0.0.1:7015/");
    EXPECT_EQ(Global::DownLoadURL(), "http://127.0.0.1:8090/SampleGame/");
    EXPECT_EQ(first->m_UserID, "u1");
    // The object has moved to the scene that outlives loads. Otherwise the second LoadScene below
    // would take the first Global away with its scene.
    EXPECT_EQ(&first->gameObject().scene(), &app->dontDestroyOnLoadScene());

    engine::SceneManager::LoadScene("first");
    // The second load brings another Global; this frame lets its removal take effect before the
    // count.
    app->Step(0.1);
    EXPECT_EQ(Global::Instance, first);
    int globals = 0;
    // Counts over the engine's roots instead of one scene, since the surviving Global no longer
    // sits in the scene it was loaded from. Returning true carries the walk on to the next root.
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
    // After the second tick 0.51 seconds are left; this frame makes it 0.52, still short of a
    // second, so nothing ticks.
    app->Step(0.01);
    EXPECT_EQ(ticks.size(), 2u);

    ticks.clear();
    engine::ScopedWallClock later(At(5000));
    app->SetApplicationFocus(false);
    app->Step(0);
    // The re-read on regaining focus is allowed only while s_Start is true, so it must be set
    // before the focus returns.
    Global::s_Start = true;
    app->SetApplicationFocus(true);
    app->Step(0);  // the re-read on focus also clears the accumulated time
    EXPECT_EQ(Global::s_CurrentTimesamp, 5000);
    // If the 0.52 seconds from before were still kept, this frame would reach 1.52 and tick.
    app->Step(1.0);  // exactly one second does not tick
    EXPECT_TRUE(ticks.empty());
    app->Step(0.001);
    EXPECT_EQ(ticks, std::vector<std::int64_t>{5001});
}

TEST_F(GlobalTest, FocusReReadsOnlyOnceTheGameHasStarted) {
    engine::ScopedWallClock clock(At(2000));
    Started();
    // 7 is a marker no clock here would give: it stays as long as nothing re-reads, and a re-read
    // replaces it with 2000.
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

// The day number counts from 1 on 1970-01-01. For Kolkata at 1700000000, adding five hours gives
// 1700018000, which is 19676 full days and 11600 seconds: day 19677, with 86400 - 11600 = 74800
// seconds to midnight. The date string uses the full offset instead, so the two can disagree for
// half an hour.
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
        // The zone must be switched before Started, because the day fields are worked out from the
        // local offset at that moment.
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
        // 1700006400 is midnight UTC at the start of 2023-11-15. Taking off the offset gives local
        // midnight, and two more seconds put the start just before it.
        const std::int64_t start = 1700006400 - c.offset - 2;  // 23:59:58 local on 2023-11-14
        Restart();
        engine::ScopedWallClock clock(At(start));
        engine::ScopedLogCapture log;
        Started();
        EXPECT_EQ(Global::s_CurTimestampDay, "2023-11-14");
        // For Shanghai the remainder is 0, so 2 seconds are left. For Kolkata 19800 % 3600 = 1800,
        // so the whole-hour clock is half an hour behind and has 1802 seconds left.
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
        // At UTC+5:30 the date has already turned, but by whole hours it is still 23:30, so the
        // day number has not moved.
        EXPECT_EQ(Global::s_CurDay, dayBefore + c.dayNumberStep) << c.zone;
        EXPECT_EQ(Global::s_CurrentTimesamp, start + 6);
        EXPECT_EQ(log.Count("不是同一天"), 1u);
        // Twelve more ticks on the new day must not report the change again.
        for (int i = 0; i < 12; ++i) {
            tickOnce();
        }
        EXPECT_EQ(dayChanges, 1) << c.zone;
        EXPECT_EQ(Global::s_CurrentTimesamp, start + 18);
        EXPECT_EQ(ticks.back(), start + 18);
    }
}

TEST_F(GlobalTest, TheTestDayOffsetCountsOnlyOnADesktopDevelopmentRun) {
    // The editor row without a development run shows that the platform alone is not enough: the
    // offset stays 0 and the clock shows plain wall time.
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
        // The nested pair becomes the JSON object {"m_Day": 3}. Where it counts, it moves the
        // clock ahead by 3 * 86400 = 259200 seconds.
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
    // The offset doubles as a marker: a plain re-read by the duplicate would set the clock back to
    // 3000.
    ASSERT_EQ(Global::s_CurrentTimesamp, 3000 + 3 * 86400);

    engine::GameObject::Create("Second")->AddComponent<Global>();
    app->Step(1.5);  // the duplicate neither starts (re-reading without the offset) nor ticks
    // A frame of 1.5 seconds gives one tick. If the duplicate ticked as well, the shared clock
    // would be two seconds ahead.
    EXPECT_EQ(Global::s_CurrentTimesamp, 3000 + 3 * 86400 + 1);
    EXPECT_EQ(ticks, std::vector<std::int64_t>{3000 + 3 * 86400 + 1});
}

TEST_F(GlobalTest, AnAdsCloseReReadsTheClock) {
    engine::ScopedWallClock clock(At(4000));
    Global& global = Started();
    auto& bus = SDK::Common::SDKEventDispatcher::Instance();
    // The marker 7 shows whether the clock was read again. s_Start is still false here, so unlike
    // the focus path this re-read does not wait for the game to have started.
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
    // With both Globals gone, the marker must survive the event. The dispatcher outlives them, so
    // a listener left behind would set the clock to 4000 again.
    Global::s_CurrentTimesamp = 7;
    bus.Dispatch(SDK::Common::SDKEventDispatcher::AdShow, std::any(false));
    EXPECT_EQ(Global::s_CurrentTimesamp, 7);
}
