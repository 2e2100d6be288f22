/*
 * Gives the SDK layer one bus of its own and the texts that serve as its keys; payloads travel as
 * std::any, so sender and handler must agree on the type behind a key.
 */
#pragma once
// Events of the SDK layer: ads, sharing and settings. Keys are any value; the system uses texts.

#include <any>
#include <string_view>

#include "framework/core/EventKey.h"
#include "sdk/common/DispatcherBase.h"

namespace SDK::Common {

class SDKEventDispatcher : public DispatcherBase<SDKEventDispatcher, std::any, EventKey> {
  public:
    static constexpr std::string_view AdMgrInited = "AdMgrInited";
    static constexpr std::string_view AdShow = "AdShow";
    static constexpr std::string_view ApplicationFocus = "ApplicationFocus";
    static constexpr std::string_view BannerLoaded = "BannerLoaded";
    static constexpr std::string_view RewardLoaded = "RewardLoaded";
    static constexpr std::string_view ClosedInsetAd = "ClosedInsetAd";
    static constexpr std::string_view ClosedRewardAd = "ClosedRewardAd";
    static constexpr std::string_view GMEnable = "GMEnable";
    // The settings load raises this with a bool, true, when logging is on and raises nothing when
    // it is off.
    static constexpr std::string_view LOG_Enable = "LOG_Enable";
    static constexpr std::string_view PauseAllAudio = "PauseAllAudio";
    // Carries the token as a std::string.
    static constexpr std::string_view UpdateAnalyticsToken = "UpdateAnalyticsToken";
};

}  // namespace SDK::Common
