/*
 * Carries the settings record from the file to its users in one pass: LoadSdkConfig reads it and,
 * when there is one, ApplyAppConfig writes the global switches and the facade's fields before it
 * raises the bus events. A handler of those events therefore finds the new settings in place. An
 * unreadable or malformed file leaves all of these as they were.
 */
#include "sdk/config/LoadSdkConfig.h"

#include <any>
#include <stdexcept>
#include <string>

#include "platform/log.h"
#include "sdk/common/SDKEventDispatcher.h"
#include "sdk/config/LogTag.h"
#include "sdk/config/PackageData.h"
#include "sdk/config/SDKConfig.h"

namespace SDK::Config {
namespace {

const char* TrueFalse(bool value) {
    return value ? "True" : "False";
}

}  // namespace

std::optional<AppConfig> ReadAppConfig() {
    const std::optional<std::string> text = ReadPackageDataText(AppConfig::kFileName);
    if (!text) {
        return std::nullopt;
    }
    try {
        return AppConfig::Parse(*text);
    } catch (const std::invalid_argument& error) {
        // A malformed file is refused whole, as one that holds no record.
        engine::Log::Warning(GetDataFilePath(std::string(AppConfig::kFileName)) + ": " +
                             error.what());
        return std::nullopt;
    }
}

void ApplyAppConfig(const AppConfig& config, const SdkConfigFields& facade) {
    SDKConfig::IsTest = config.IsTestAd;
    // facade is const, but its members are references, so these writes reach the owner's fields.
    facade.TestDevice = config.TestDevice;
    facade.IsShowBanner = config.IsShowBanner;
    facade.IsMultipleRewardAd = config.IsMultipleRewardAd;
    // Still gated by the old logEnabled. From its starting value true with LogEnable false, this
    // line passes that gate, while the one after the change is dropped.
    LogTag::Log(
        std::string(config.IsTestAd ? "test adid   testdevice " : "release adid   testdevice ") +
        TrueFalse(facade.TestDevice));
    facade.m_AdLoadCD = config.AdLoadCD;
    engine::Log::SetEnabled(config.LogEnable);
    LogTag::logEnabled = config.LogEnable;
    LogTag::Log(std::string("LogEnable: ") + TrueFalse(config.LogEnable));
    auto& bus = Common::SDKEventDispatcher::Instance();
    if (config.ShowGM) {
        bus.Dispatch(Common::SDKEventDispatcher::GMEnable);
    }
    if (config.LogEnable) {
        bus.Dispatch(Common::SDKEventDispatcher::LOG_Enable, std::any(true));
    }
}

void LoadSdkConfig(const SdkConfigFields& facade) {
    if (const std::optional<AppConfig> config = ReadAppConfig()) {
        ApplyAppConfig(*config, facade);
    }
}

}  // namespace SDK::Config
