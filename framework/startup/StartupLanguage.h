#pragma once
// The language id of the start-up screens: 0 simplified Chinese, 1 English, 2 traditional
// Chinese.

#include <cstdint>
#include <string_view>

struct StartupLanguage {
    // The settings key under which the game code stores the user's choice.
    static constexpr std::string_view kSettingsKey = "SetModelLanguageId";

    // The stored choice if there is one, whatever its value; otherwise DeviceDefault().
    static std::int32_t Current();
    // 2 for a traditional Chinese system language, 0 for a simplified Chinese one, 1 for any
    // other.
    static std::int32_t DeviceDefault();
};
