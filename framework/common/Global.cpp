/*
 * Holds the single settings object and runs a clock that counts seconds between readings of the
 * device time. Awake claims Instance, loads the settings and subscribes to the ad event; Start
 * takes the first reading, and Update then adds one second per tick. Regained focus, a closed ad
 * and a change of day take a new reading, which replaces the counted time. The clock values are
 * static, while the settings and the key lock belong to the instance and go with it.
 */
#include "framework/common/Global.h"

#include <stdexcept>

#include "framework/codec/SecurityUtil.h"
#include "framework/common/UtilTools.h"
#include "platform/device.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/template.h"
#include "sdk/common/SDKEventDispatcher.h"

engine::Ref<Global> Global::Instance;
std::int64_t Global::s_CurrentTimesamp = 0;
std::string Global::s_CurTimestampDay;
std::string Global::s_Version;
bool Global::s_Start = false;
std::int32_t Global::s_NextDayTime = 0;
std::int64_t Global::s_CurDay = 0;

namespace {

constexpr std::int64_t kSecondsPerDay = 86400;

std::string LocalDate(std::int64_t timestamp) {
    // ToDateTime takes milliseconds, hence the factor.
    return UtilTools::ToTimeYYYYMMDD(UtilTools::ToDateTime(timestamp * 1000));
}

}  // namespace

const FrameworkSettings& Global::Settings() {
    // Reading through Instance comes first, so a missing Global is reported before the settings
    // are looked at. After that, an empty m_Settings is explained by the stored error text.
    const Global& global = *Instance;
    if (!global.m_Settings) {
        throw std::runtime_error("No framework settings: " + global.m_SettingsError);
    }
    return *global.m_Settings;
}

const std::string& Global::ServerIP() {
    const FrameworkSettings& settings = Settings();
    return Instance->IsTest ? settings.Test_ServerIP : settings.Release_ServerIP;
}

const std::string& Global::DownLoadURL() {
    const FrameworkSettings& settings = Settings();
    return Instance->IsTest ? settings.Test_Down_URL : settings.Release_Down_URL;
}

void Global::RegisterType() {
    engine::TypeRegistry::Instance()
        .Register<Global>("Global")
        .Field("m_UserID", &Global::m_UserID)
        .Field("m_Day", &Global::m_Day)
        .Field("IsTest", &Global::IsTest)
        .Field("EditorModel", &Global::EditorModel);
}

void Global::Awake() {
    if (Instance && Instance.get() != this) {
        // A duplicate leaves before it loads or subscribes, so its listening_ stays false and its
        // OnDestroy removes no handler.
        engine::Destroy(gameObject());
        return;
    }
    Instance = engine::Ref<Global>(this);
    engine::DontDestroyOnLoad(gameObject());
    LoadSettings();

    // Must be set before Start, whose UpdateTime adds this offset to the device time.
    m_TestDayNum = engine::Device::profile().desktopDevelopmentRun ? m_Day : 0;
    engine::Log::Info("<color=#FF0000>m_TestDayNum: " + std::to_string(m_TestDayNum) + "</color>");
    SDK::Common::SDKEventDispatcher::Instance().AddEventListener(
        SDK::Common::SDKEventDispatcher::AdShow,
        SDK::Common::SDKEventDispatcher::Handler::Bind<&Global::OnAdShow>(this));
    listening_ = true;
}

void Global::LoadSettings() {
    try {
        FrameworkSettings settings = FrameworkSettings::Load();
        // The key is locked before m_Settings is filled: if locking throws, the settings stay
        // unset and their readers get the error text instead of half-applied settings.
        m_KeyLock.emplace(SecurityUtil::LockKey(settings.xorScale));
        m_Settings = std::move(settings);
        if (!m_Settings->updateSigningKey) {
            engine::Log::Warning(std::string(kUncheckedUpdatesWarning));
        }
        return;
    } catch (const std::exception& error) {
        m_SettingsError = error.what();
    }
    engine::Log::Error("<color=red>The framework settings were not loaded: " + m_SettingsError +
                       "</color>");
    engine::Log::Warning(std::string(kUncheckedUpdatesWarning));
    // Locked without a key: nothing scrambles with a key that the settings did not give.
    try {
        m_KeyLock.emplace(SecurityUtil::LockKey(std::nullopt));
    } catch (const std::logic_error& error) {
        engine::Log::Error(std::string("<color=red>") + error.what() + "</color>");
    }
}

void Global::OnDestroy() {
    m_KeyLock.reset();  // the run's key goes with the Global that loaded it
    // The bus outlives this component: a handler left behind would reach a destroyed object.
    if (listening_) {
        // Names the same event, method and object as the registration in Awake.
        SDK::Common::SDKEventDispatcher::Instance().RemoveEventListener(
            SDK::Common::SDKEventDispatcher::AdShow,
            SDK::Common::SDKEventDispatcher::Handler::Bind<&Global::OnAdShow>(this));
        listening_ = false;
    }
}

void Global::Start() {
    UpdateTime();
}

void Global::Update() {
    // Unscaled time keeps the clock running at real speed when the game's time scale changes.
    m_CTimer += static_cast<float>(engine::Time::unscaledDeltaTime());
    if (!(m_CTimer > 1.0f)) {
        return;
    }
    // After a frame of 3.5 seconds the timer drops to 2.5, and the following frames each add one
    // tick until it is no longer above 1.
    m_CTimer -= 1.0f;  // one second per frame at most; a backlog is worked off frame by frame
    ++s_CurrentTimesamp;
    --s_NextDayTime;
    // Runs before the tick callback, so on a change of day the callback gets the newly read time,
    // not the counted one.
    CheckUpdateDay();
    if (m_TimeAcion) {
        m_TimeAcion(s_CurrentTimesamp);
    }
}

void Global::OnApplicationFocus(bool focus) {
    if (focus && s_Start) {
        UpdateTime();
    }
}

void Global::UpdateTime() {
    // The new reading already contains the fraction gathered so far; keeping it would make the
    // next tick come early.
    m_CTimer = 0;
    // The offset is a 32-bit product, as the stored day offset is.
    const auto offset =
        static_cast<std::int32_t>(static_cast<std::int64_t>(m_TestDayNum) * kSecondsPerDay);
    s_CurrentTimesamp = UtilTools::GetTimestamp(false) + offset;
    s_CurTimestampDay = LocalDate(s_CurrentTimesamp);
    // Only the whole hours of the zone's offset count (UTC+5:30 counts as +5).
    const std::int64_t hours =
        UtilTools::ToDateTime(UtilTools::GetTimestamp(true)).utcOffsetSeconds / 3600;
    const std::int64_t local = s_CurrentTimesamp + hours * 3600;
    // For timestamp 1000000 at UTC+8, local is 1028800: 11 whole days and 78400 seconds. That
    // gives day 12 and 8000 seconds to midnight. Exactly at midnight the remainder is 0 and the
    // countdown starts at the full 86400.
    s_CurDay = local / kSecondsPerDay + 1;
    s_NextDayTime = static_cast<std::int32_t>(kSecondsPerDay - local % kSecondsPerDay);
}

void Global::CheckUpdateDay() {
    // The date text is built only on every sixth tick, so a change of day can be noticed a few
    // seconds after midnight.
    if (++time < 6) {
        return;
    }
    time = 0;
    const std::string today = LocalDate(s_CurrentTimesamp);
    if (today == s_CurTimestampDay) {
        return;
    }
    UpdateTime();
    // This date came from the counted clock before UpdateTime read the device, and it replaces the
    // one UpdateTime has just stored. The callback below runs last and so sees the refreshed
    // values.
    s_CurTimestampDay = today;
    engine::Log::Info("不是同一天");
    if (m_UpdateDay) {
        m_UpdateDay();
    }
}

void Global::OnAdShow(std::any p) {
    // The pointer form of any_cast gives null for a payload that is not a bool, where the value
    // form would throw; such an event is ignored.
    const bool* showing = std::any_cast<bool>(&p);
    if (showing != nullptr && !*showing) {
        UpdateTime();
    }
}
