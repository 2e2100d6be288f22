#pragma once
// The ad manager's vocabulary: load states, the results show requests report, the texts it logs
// for ad events, and the callback types of the game code.

#include <cstdint>
#include <functional>

namespace SDK::Ad {

enum class AdLoadState : std::int32_t {
    None = 0,
    NoLoad = 1,
    Loading = 2,
    Loaded = 3,
    Showing = 4
};

enum class InterstitialAdCallBack : std::int32_t {
    NotInit = 0,
    RemoveAds = 1,
    OnNotLoaded = 2,
    OnAdClosed = 3,
    FailedToShow = 4,
};

enum class RewardAdCallBack : std::int32_t {
    NotInit = 0,
    OnNoLoadedTimeOut = 1,
    OnAdFailToLoad = 2,
    OnAdClosed = 3,
    OnAdFailedToShow = 4,
};

// Declared for the game code; nothing reports it.
enum class BannerAdCallBack : std::int32_t {
    NotInit = 0,
    RemoveAds = 1,
    OnAdOpening = 2,
    OnAdClosed = 3
};

// The value names are the texts written to the SDK log for interstitial events.
enum class InterstitialAdEvent : std::int32_t {
    Interstitial_Load = 0,
    Interstitial_Show = 1,
    Interstitial_Loaded = 2,
    Interstitial_Closed = 3,
    Interstitial_FailedToLoad = 4,
    Interstitial_Opening = 5,
    Interstitial_PaidEvent = 6,
    Interstitial_FailedToShow = 7,
    Interstitial_DidRecordImpression = 8,
};

// The value names are the texts written to the SDK log for rewarded events.
enum class RewardedAdEvent : std::int32_t {
    RewardedAd_Load = 0,
    RewardedAd_OutTime = 1,
    RewardedAd_Show = 2,
    RewardedAd_Loaded = 3,
    RewardedAd_Closed = 4,
    RewardedAd_FailedToShow = 5,
    RewardedAd_FailedToLoad = 6,
    RewardedAd_Opening = 7,
    RewardedAd_PaidEvent = 8,
    RewardedAd_UserEarnedReward = 9,
    RewardedAd_DidRecordImpression = 10,
};

// Declared vocabulary of the public surface; no operation uses it.
enum class BannerAdEvent : std::int32_t {
    Banner_Show = 0,
    Banner_Hide = 1,
    Banner_Load = 2,
    Banner_Loaded = 3,
    Banner_Closed = 4,
    Banner_FailedToLoad = 5,
    Banner_Opening = 6,
    Banner_PaidEvent = 7,
};
enum class BannerSize : std::int32_t {
    Banner = 0,
    MediumRectangle = 1,
    IABBanner = 2,
    Leaderboard = 3,
    SmartBanner = 4,
};
enum class AdPos : std::int32_t {
    Top = 0,
    Bottom = 1,
    TopLeft = 2,
    TopRight = 3,
    BottomLeft = 4,
    BottomRight = 5,
    Center = 6,
};

// One entry of the rewarded callback queue.
struct RewardArg {
    RewardAdCallBack m_RewardAdCallBack = RewardAdCallBack::NotInit;
    bool m_Rewarded = false;
};

using ADInterstitialCallBack = std::function<void(InterstitialAdCallBack callback)>;
using ADRewardedCallBack = std::function<void(RewardAdCallBack callback, bool reward)>;
using ADBannerCallBack = std::function<void(BannerAdCallBack callback)>;

// The event's name, as written to the SDK log.
const char* Name(InterstitialAdEvent event);
const char* Name(RewardedAdEvent event);

}  // namespace SDK::Ad
