#pragma once
// The one object through which the game code reaches the SDK services: the store page, sharing,
// toasts, vibration, the legal and social pages, and the stored privacy consent. It is a script
// component on the scene object "SDKMgr", which survives scene changes; creating it loads the
// app settings ("appconfig.json") into it.

#include <any>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/scene.h"
#include "sdk/ad/AdTypes.h"
#include "sdk/analytics/AnalyticsMgr.h"

namespace SDK::Ad {
class AdMgr;
}

namespace SDK {

class SDKMgr : public engine::Behaviour {
  public:
    // The settings store key of the consent flag: the integer 1 once the user has agreed.
    static constexpr std::string_view kAgreePrivacyKey = "SDK_AgreePrivacy";

    // Registers "SDKMgr" so that scenes and templates can carry it.
    static void RegisterType();

    // The shared facade: the one already registered, else one found in the loaded scenes, else
    // a new one on a new scene object "SDKMgr".
    static engine::Ref<SDKMgr> Instance();

    // Forwards to the ad manager. The shows, the inspector and RemoveAds do nothing before
    // InitSDK (no callback runs); the rest need the manager and throw std::logic_error before it.
    static void ShowBannerAd();
    static void CloseBannerAd();
    static void ShowInterstitialAd(Ad::ADInterstitialCallBack callBack);
    static void ShowRewardedAd(Ad::ADRewardedCallBack callBack);
    static void ShowTestAdInspector();
    static void RemoveAds();
    static bool BannerAdLoaded();
    static bool InterstitialAdLoaded();
    static bool RewardAdLoaded();
    static float LastCloseAdTime();
    static float LastClosedInterstitialAdTime();
    static float LastClosedRewardedAdTime();

    // The app's own store page.
    static void RateGame();
    // Starts the SDK services on the facade's object: the social SDK, analytics, then the ad
    // manager with the settings.
    static void InitSDK(bool isRemoveAds, std::vector<std::string> bannerArgs);

    // The analytics manager's answer: defaultValue, whatever key is. Before InitSDK a caller
    // error (std::logic_error), as there is no manager to ask.
    static std::optional<std::string> GetRemoteConfigGetValue(
        const std::string& key, std::optional<std::string> defaultValue);

    // The store page of any package.
    static void OpenChanel(const std::string& packageName);
    // The share sheet with desc and a link to the app's store page.
    static void ShareOther(const std::string& desc);
    static void SDKSendMessage(const std::string& message);
    static void ShowTost(const std::string& message);
    static void Vibrator(std::int32_t time);
    static void OpenSocialPage();
    // The address the platform's web requests read fileName under in the package data folder.
    static std::string GetDataFilePath(const std::string& fileName);

    // True once the user has agreed. Writing true stores the consent; false does nothing, as
    // consent once given is never cleared.
    static bool AgreePrivacy();
    static void SetAgreePrivacy(bool agree);
    // Runs StartUp at once, except on the iPhone, where it runs nothing.
    static void StartUpGame(const std::function<void()>& StartUp);
    static void ShowPrivacy();
    static void ShowTermsOfService();

    // A flag offered to the game code; nothing here reads or writes it.
    static inline bool CanCallPhoneBack = false;

    // Handed to the ad manager when the SDK services start; the first two keep these values.
    std::int32_t m_RewardTimeOut = 5;   // seconds
    std::int32_t m_AdFirstLoadCD = 10;  // seconds
    std::int32_t m_AdLoadCD = 60;       // seconds; replaced from the settings file
    engine::Ref<Ad::AdMgr> m_AdMgr;
    engine::Ref<AnalyticsMgr> m_AnalyticsMgr;
    bool IsShowBanner = false;
    bool TestDevice = false;
    bool IsMultipleRewardAd = false;

  protected:
    void Awake() override;
    void OnDestroy() override;

  private:
    // The registered facade, else the first one in the loaded scenes, stored; creates nothing.
    static engine::Ref<SDKMgr> FindInstance();
    void LoadSdkConfig();
    // InitSDK's start of the ad manager.
    void StartAdMgr(bool isRemoveAds, std::vector<std::string> bannerArgs);
    // The ad manager, for a call that needs it; throws naming call before InitSDK.
    static Ad::AdMgr& RequireAdMgr(const char* call);
    void OnAdShow(std::any p);
    // InitSDK's first step: the social SDK's start, its outcome logged on the main thread.
    void StartSocialSdk();
    // InitSDK's analytics step: the manager on this object, made if missing, and its Init.
    void StartAnalyticsMgr();

    static inline engine::Ref<SDKMgr> s_SDKMgr;
    bool listening_ = false;
};

}  // namespace SDK
