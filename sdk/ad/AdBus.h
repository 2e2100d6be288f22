#pragma once
// The ad manager's events on the SDK bus, raised on the main thread.

#include <any>
#include <string_view>

#include "sdk/common/SDKEventDispatcher.h"

namespace SDK::Ad {

struct AdBus {
    using Bus = Common::SDKEventDispatcher;
    static constexpr std::string_view AdMgrInited = Bus::AdMgrInited;
    static constexpr std::string_view AdShow = Bus::AdShow;
    static constexpr std::string_view ApplicationFocus = Bus::ApplicationFocus;
    static constexpr std::string_view BannerLoaded = Bus::BannerLoaded;
    static constexpr std::string_view RewardLoaded = Bus::RewardLoaded;
    static constexpr std::string_view ClosedInsetAd = Bus::ClosedInsetAd;
    static constexpr std::string_view ClosedRewardAd = Bus::ClosedRewardAd;
    // Raised after a full-screen ad's close is delivered; the bus declares no constant for them.
    static constexpr std::string_view LoadInterstitialAd = "LoadInterstitialAd";
    static constexpr std::string_view LoadRewardAd = "LoadRewardAd";

    static void Raise(std::string_view name, const std::any& argument = {}) {
        Bus::Instance().Dispatch(name, argument);
    }
};

}  // namespace SDK::Ad
