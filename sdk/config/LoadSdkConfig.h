#pragma once
// The settings load that the SDK facade runs when its component is created: reads
// "appconfig.json" and applies it to the ad-unit choice, the logs, the facade and the SDK bus.

#include <cstdint>
#include <optional>

#include "sdk/config/AppConfig.h"

namespace SDK::Config {

// The facade's fields the load writes: three of its own, and the reload cool-down of the shared
// instance (at creation, the same component).
struct SdkConfigFields {
    bool& TestDevice;
    bool& IsShowBanner;
    bool& IsMultipleRewardAd;
    std::int32_t& m_AdLoadCD;
};

// The package's "appconfig.json" by a blocking read. None when the file cannot be read or holds
// no record, and when it is malformed, which writes one warning to the platform log.
std::optional<AppConfig> ReadAppConfig();

// Selects the ad-unit set, fills the facade's fields, sets both log switches to LogEnable, then
// raises "GMEnable" (ShowGM) and "LOG_Enable" with true (LogEnable) on the SDK bus.
void ApplyAppConfig(const AppConfig& config, const SdkConfigFields& facade);

// ReadAppConfig, then ApplyAppConfig when there is a record; without one nothing changes.
void LoadSdkConfig(const SdkConfigFields& facade);

}  // namespace SDK::Config
