#pragma once
// The script component that runs all advertising: one banner, one interstitial and up to two
// rewarded objects of the ad network, their load states and reload cool-downs, and the hand-over
// of show results to the caller's callback on the frame routine.
//
// Threads: the network's notifications run on its own thread. A handler there writes its log
// line and only single-word fields (atomics); what it queues, every ad object it drops and every
// bus event it leads to go to the main thread in one task posted through Engine::Post, in the
// order the steps are given, so that "ClosedRewardAd" and "ClosedInsetAd" are raised before the
// frame routine can deliver the OnAdClosed they queue. A close reads and clears the earned
// reward on the network's thread, so a reward goes with the close it preceded. The start
// completion runs AdInited on the main thread too.

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/ads.h"
#include "platform/engine.h"
#include "platform/scene.h"
#include "sdk/ad/AdTypes.h"

namespace SDK::Ad {

class AdMgr : public engine::Behaviour {
  public:
    static void RegisterType();

    void Init(bool isRemoveAds, std::int32_t rewardTimeOut, std::int32_t adfristLoadCd,
              std::int32_t adLoadCd, bool testDevice, bool multipleRewardAd, bool isShowBanner,
              std::vector<std::string> bannerArgs);
    // Switches remove-ads on for good and destroys every ad object.
    void RmoveAds();
    void ShowTestAdInspector();
    void GDPRCallBack(const std::string& arg);
    void AdPid(const engine::AdValue& e);

    void LoadBannerAd();
    void ShowBannerAd();
    void CloseBannerAd();
    void LoadInterstitialAd();
    void ShowInterstitialAd_SendEvent(ADInterstitialCallBack callBack);
    void LoadRewardedAd();
    void ShowRewardedAd(ADRewardedCallBack callBack);

    bool m_RemoveAds() const { return m_RemoveAds_.load(); }
    float LastClosedInterstitialAdTime() const { return m_LastClosedInterstitialAdTime.load(); }
    float LastClosedRewardedAdTime() const { return m_LastClosedRewardedAdTime.load(); }
    float LastCloseAdTime() const { return m_LastCloseAdTime.load(); }
    bool BannerLoaded() const { return m_BannerLoaded.load(); }
    bool InterstitialAdLoaded() const;
    bool RewardedAdLoaded() const;

    // Public fields: the rewarded reload timer is running; the banner's size and position.
    std::atomic<bool> m_StartUpRewardLoadByCD{false};
    std::vector<std::string> m_BannerArgs;

  protected:
    void Awake() override;
    void Update() override;
    void OnApplicationFocus(bool focus) override;
    void OnDestroy() override;

  private:
    using Rewarded = std::shared_ptr<engine::RewardedAd>;

    // Start and configuration.
    void MobileAdsInit();
    void HandleInitCompleteAction();
    void AdInited();
    void SetTestDevice();
    static engine::AdRequest CreateAdRequest();
    void Log(const std::string& log) const;
    void LoadSDKCanvas();
    // At the origin, scale 1, no rotation.
    static void PlaceAtOrigin(engine::GameObject& object);
    void EnqueueInterstitialCallBack(InterstitialAdCallBack iacb);
    void EnqueueRewardedCallBack(RewardAdCallBack racb, bool reward);
    // Runs task on the main thread in the next frame, if this manager still exists then.
    void OnMainThread(std::function<void(AdMgr&)> task);
    float GameTime() const { return static_cast<float>(m_GameTime.load()); }

    // Frame routine steps.
    bool DeliverInterstitial();
    void DeliverRewarded();
    static bool TimerFires(bool armed, float& timer, float cooldown);

    // Banner and interstitial.
    void DestroyBanner();
    void LoadInterstitialAd_Native();
    void ShowInterstitialAd_Native();
    void InterstitialOnAdClosed();
    void InterstitialOnAdFailedToLoad(const engine::LoadAdError& error);
    void InterstitialOnAdFailedToShow(const engine::AdError& error);

    // Rewarded.
    void LoadRewardedAd_Native(int id);
    void ShowRewardedAd_Native();
    bool ShowRewardAd1();
    bool ShowRewardAd2();
    bool ShowRewardAd(int slot);
    void RewardWaitStep();
    void EndRewardWait();
    void CheckLoadedAd();
    void CheckRewardState();
    engine::AdHandlers RewardedHandlers(int slot, int objectId);
    void RewardOnAdLoaded(int slot);
    void RewardOnAdFailedToLoad(int slot, int objectId, const engine::LoadAdError& error);
    void RewardOnAdClosed(int slot, int objectId);
    void RewardOnAdFailedToShow(int slot, int objectId, const engine::AdError& error);
    // The slot's state, load time and object.
    std::atomic<AdLoadState>& SlotState(int slot);
    std::atomic<std::int32_t>& SlotLoadedTime(int slot);
    Rewarded& SlotAd(int slot);
    // Destroys the slot's object and clears the slot; with objectId, only if it holds that one.
    void DropSlotAd(int slot, int objectId = 0);
    void ArmRewardReload(bool afterClose);

    bool m_Initing = false;
    std::atomic<bool> m_Init{false};
    std::atomic<bool> m_RemoveAds_{false};
    bool m_MultipleRewardAd = false;
    bool m_ShowReawrdAD = false;
    bool m_ShowGDPR = false;
    bool m_IsShowBanner = false;
    std::atomic<bool> m_GetReward{false};
    std::int32_t m_CurIntersAdID = -1;
    std::int32_t m_CurRewardAdID = -1;
    bool m_LoadInters = false;
    bool m_LoadReward = false;
    std::int32_t m_AdPosition = 0;
    std::atomic<AdLoadState> m_InterstitialAdLoad{AdLoadState::None};
    std::atomic<AdLoadState> m_RewardedAdLoad1{AdLoadState::None};
    std::atomic<AdLoadState> m_RewardedAdLoad2{AdLoadState::None};
    std::atomic<std::int32_t> m_RewardAd1LoadedTime{0};
    std::atomic<std::int32_t> m_RewardAd2LoadedTime{0};
    std::atomic<std::int32_t> m_InterstitialLoadFialTimes{0};
    std::int32_t m_RewardedLoadFialTimes = 0;
    float m_FirstRewardLoadAdCd = 0;
    float m_RewardLoadAdCd = 0;
    float m_CurRewardAdCd = 0;
    float m_FirstInterstitialLoadAdCd = 0;
    std::atomic<float> m_InterstitialLoadAdCd{0};
    std::atomic<float> m_CurInterstitialAdCd{0};
    std::atomic<bool> m_StartUpInterLoadByCD{false};
    float m_InterLoadTimer = 0;
    float m_RewardLoadTimer = 0;
    float m_RewardAdTimeOut = 0;
    float m_RewardAdTimer = 0;
    float m_TimeScale_BeforeAD = 1;
    std::vector<std::string> InterstitialAdList;
    std::vector<std::string> RewardedAdList;
    std::unique_ptr<engine::BannerAd> m_BannerView;
    std::unique_ptr<engine::InterstitialAd> m_InterstitialAd;
    Rewarded m_RewardedAd1;
    Rewarded m_RewardedAd2;
    ADInterstitialCallBack m_ADInterstitialCallBack;
    ADRewardedCallBack m_ADRewardedCallBack;
    // Each queue with its own lock; the two are never held together.
    std::deque<InterstitialAdCallBack> m_ADInterstitialCallBack_Queue;
    std::recursive_mutex m_InterstitialQueueLock;
    std::deque<RewardArg> m_ADRewardedCallBack_Queue;
    std::recursive_mutex m_RewardedQueueLock;
    engine::Ref<engine::GameObject> SDKCanvas;
    engine::Ref<engine::GameObject> AdLoading;
    std::vector<std::string> m_DeviceIds;
    std::atomic<float> m_LastClosedInterstitialAdTime{0};
    std::atomic<float> m_LastClosedRewardedAdTime{0};
    std::atomic<float> m_LastCloseAdTime{0};
    std::atomic<bool> m_BannerLoaded{false};
    bool m_SendFocusEvent = false;
    std::int32_t m_ShowAdIndex = 1;
    float m_CheckTimer = 0;
    bool m_State = true;
    float m_CheckStateTimer = 0;

    // Game time as of this frame, for the handlers on the network's thread.
    std::atomic<double> m_GameTime{0};
    // Set once when the component is made, read by the handlers to post to the main thread.
    engine::Ref<AdMgr> self_;
    std::shared_ptr<engine::TaskQueue> mainThread_;
};

}  // namespace SDK::Ad
