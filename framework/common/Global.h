#pragma once
// The app's global settings and clock: the game server's and the content server's addresses for
// a test or a release build, the editor run mode, the content version, and a Unix clock that is
// read from the device once and then advanced every second of real time, with the local day.
// It lives on a scene object of the first scene and survives scene changes; a second one
// removes itself.

#include <any>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/scene.h"

class Global : public engine::Behaviour {
  public:
    // The game server's gate address and the content server's download address of the build
    // IsTest selects, read at each call; MissingReferenceError before a Global exists.
    static const std::string& ServerIP();
    static const std::string& DownLoadURL();

    std::string m_UserID = "test00000000001";
    // Test day offset; only a desktop development run uses it.
    std::int32_t m_Day = 0;
    bool IsTest = false;
    bool EditorModel = false;
    // Called once per tick with the current timestamp, and when the local day has changed.
    std::function<void(std::int64_t)> m_TimeAcion;
    std::function<void()> m_UpdateDay;

    static engine::Ref<Global> Instance;
    // Unix time in seconds, test day offset included.
    static std::int64_t s_CurrentTimesamp;
    // The local date of s_CurrentTimesamp, "yyyy-MM-dd".
    static std::string s_CurTimestampDay;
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

    std::int32_t m_TestDayNum = 0;
    // Addresses; each ends with "/" and callers append a query or a relative path.
    std::string Test_ServerIP = "http://127.0.0.1:7015/";
    std::string Release_ServerIP = "https://gate.example.com/";
    std::string Test_Down_URL = "http://127.0.0.1:8090/SampleGame/";
    std::string Release_Down_URL = "https://content.example.com/download/";
    float m_CTimer = 0;
    std::int32_t time = 0;
    bool listening_ = false;
};
