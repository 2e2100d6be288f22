/*
 * Picks the language id, letting a stored choice override the device's system language.
 */
#include "framework/startup/StartupLanguage.h"

#include "platform/device.h"
#include "platform/settings.h"

std::int32_t StartupLanguage::Current() {
    // Testing for the key tells a stored 0 apart from no choice.
    if (engine::Settings::HasKey(kSettingsKey)) {
        return engine::Settings::GetInt(kSettingsKey);
    }
    return DeviceDefault();
}

std::int32_t StartupLanguage::DeviceDefault() {
    switch (engine::Device::profile().systemLanguage) {
        case engine::SystemLanguage::ChineseTraditional:
            return 2;
        // Chinese without a named script counts as simplified.
        case engine::SystemLanguage::Chinese:
        case engine::SystemLanguage::ChineseSimplified:
            return 0;
        default:
            return 1;
    }
}
