#pragma once
// The app's global settings and clock: the game server's and the content server's addresses for
// a test or a release build, the editor run mode, the content version, and a Unix clock that is
// read from the device once and then advanced every second of real time, with the local day.
// It lives on a scene object of the first scene and survives scene changes; a second one
// removes itself. The first one reads the framework settings file, which holds the addresses
// and locks in the scrambling key. Main thread only.

#include <any>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "framework/common/FrameworkSettings.h"
#include "platform/scene.h"

class Global : public engine::Behaviour {
  public:
    // Logged once at start when the settings hold no update signing key or could not be loaded.
    static constexpr std::string_view kUncheckedUpdatesWarning =
        "Updates are unchecked: the framework settings hold no update signing key";

    // The game server's gate address and the content server's download address of the build
    // IsTest selects, read at each call; MissingReferenceError before a Global exists, and
    // std::runtime_error saying why when the framework settings could not be loaded.
    static const std::string& ServerIP();
    static const std::string& DownLoadURL();
    // The framework settings that the first Global loaded; the errors as above.
    static const FrameworkSettings& Settings();

    // Set in the scene data for the game code; the framework does not read it.
    std::string m_UserID = "test00000000001";
    // Test day offset; only a desktop development run uses it.
    std::int32_t m_Day = 0;
    // Selects the test addresses instead of the release ones.
    bool IsTest = false;
    // The start-up skips the update and the code loader, and AssetMgr reads the package data
    // folder; the start-up driver switches it off on Android and iPhone.
    bool EditorModel = false;
    // Called once per tick with the current timestamp, and when the local day has changed;
    // either may be empty.
    std::function<void(std::int64_t)> m_TimeAcion;
    std::function<void()> m_UpdateDay;

    // The first Global, registered by its Awake; absent before and once it is destroyed.
    static engine::Ref<Global> Instance;
    // Unix time in seconds, test day offset included.
    static std::int64_t s_CurrentTimesamp;
    // The local date of s_CurrentTimesamp, "yyyy-MM-dd".
    static std::string s_CurTimestampDay;
    // The content version the update planner settled on; "" until then.
    static std::string s_Version;
    // Set by the game code once the game proper has started.
    static bool s_Start;
    // Seconds left until the next local midnight.
    static std::int32_t s_NextDayTime;
    // Whole local days since 1970-01-01 (local offset in whole hours), plus 1.
    static std::int64_t s_CurDay;

    // Registers the component type and its serialised fields.
    static void RegisterType();

  protected:
    void Awake() override;
    void Start() override;
    void Update() override;
    void OnApplicationFocus(bool focus) override;
    void OnDestroy() override;

  private:
    // Re-reads the device clock.
    void UpdateTime();
    // Every sixth tick: compares the local date with the one recorded.
    void CheckUpdateDay();
    // "AdShow": a full-screen ad starts (true) or has closed (false).
    void OnAdShow(std::any p);
    // Reads the framework settings file and locks in its scrambling key; a failure is logged
    // and kept for the readers of the settings.
    void LoadSettings();

    std::int32_t m_TestDayNum = 0;
    // The addresses (Test_ServerIP, Release_ServerIP, Test_Down_URL, Release_Down_URL) and the
    // other framework settings; unset with m_SettingsError when they could not be loaded.
    std::optional<FrameworkSettings> m_Settings;
    std::optional<SecurityUtil::KeyLock> m_KeyLock;
    std::string m_SettingsError = "the framework settings have not been loaded";
    float m_CTimer = 0;
    std::int32_t time = 0;
    bool listening_ = false;
};
