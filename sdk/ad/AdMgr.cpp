/*
 * Runs the manager's life cycle and its frame routine. Init stores the settings and starts the ad
 * network, whose completion is posted to the main thread and there announces readiness and begins
 * the first loads. From then on an Update hands at most one queued result to a caller's callback,
 * then runs either the reward wait or the reload timers, load requests, expiry and availability
 * checks. Results get into the two queues from ad notifications by way of OnMainThread. Awake has
 * to come first, because it sets the handle and the task queue that those posts use.
 */
#include "sdk/ad/AdMgr.h"

#include <any>

#include "platform/log.h"
#include "platform/resources.h"
#include "platform/template.h"
#include "sdk/ad/AdBus.h"
#include "sdk/config/LogTag.h"
#include "sdk/config/SDKConfig.h"
#include "sdk/config/TestDeviceIds.h"

namespace SDK::Ad {

using Config::SDKConfig;

void AdMgr::RegisterType() {
    engine::TypeRegistry::Instance().Register<AdMgr>("SDK.Ad.AdMgr");
}

void AdMgr::Awake() {
    // Needed before Init starts the network: the start completion and OnMainThread both copy these
    // two fields, and a post through an unset queue pointer would dereference null.
    self_ = engine::Ref<AdMgr>(this);
    mainThread_ = engine::Engine::Current().mainThreadQueue();
}

void AdMgr::OnDestroy() {
    // No notification of these objects runs once they are destroyed, so none reaches a
    // destroyed manager.
    DestroyBanner();
    if (m_InterstitialAd) {
        m_InterstitialAd->Destroy();
    }
    DropSlotAd(1);
    DropSlotAd(2);
}

void AdMgr::Init(bool isRemoveAds, std::int32_t rewardTimeOut, std::int32_t adfristLoadCd,
                 std::int32_t adLoadCd, bool testDevice, bool multipleRewardAd, bool isShowBanner,
                 std::vector<std::string> bannerArgs) {
    for (const auto& unit : {SDKConfig::InterstitialAdID1(), SDKConfig::InterstitialAdID2(),
                             SDKConfig::InterstitialAdID3(), SDKConfig::InterstitialAdID4(),
                             SDKConfig::InterstitialAdID5()}) {
        InterstitialAdList.push_back(unit);
    }
    for (const auto& unit :
         {SDKConfig::RewardedAdID1(), SDKConfig::RewardedAdID2(), SDKConfig::RewardedAdID3(),
          SDKConfig::RewardedAdID4(), SDKConfig::RewardedAdID5()}) {
        RewardedAdList.push_back(unit);
    }
    // Done before MobileAdsInit, so the test device ids are configured ahead of the first ad
    // request.
    if (testDevice) {
        SetTestDevice();
    }
    // Both ad kinds begin with the first cool-down and switch to the regular one at their second
    // failed load. With adfristLoadCd 5 and adLoadCd 30, the retry after the first failure waits
    // just over 5 seconds, and retries after later failures just over 30.
    m_RewardAdTimeOut = static_cast<float>(rewardTimeOut);
    m_FirstRewardLoadAdCd = static_cast<float>(adfristLoadCd);
    m_CurRewardAdCd = static_cast<float>(adfristLoadCd);
    m_FirstInterstitialLoadAdCd = static_cast<float>(adfristLoadCd);
    m_CurInterstitialAdCd = static_cast<float>(adfristLoadCd);
    m_RewardLoadAdCd = static_cast<float>(adLoadCd);
    m_InterstitialLoadAdCd = static_cast<float>(adLoadCd);
    m_MultipleRewardAd = multipleRewardAd;
    m_BannerArgs = std::move(bannerArgs);
    m_IsShowBanner = isShowBanner;
    m_RemoveAds_ = isRemoveAds;
    // Puts the last close far in the past, so that an elapsed time computed from it is large
    // before any ad has closed: at game time 5 it comes to 1005 seconds.
    m_LastClosedInterstitialAdTime = -1000;
    m_LastClosedRewardedAdTime = -1000;
    m_LastCloseAdTime = -1000;
    m_GameTime = engine::Time::time();
    // Must stay last, since the loads begun by the completion read the unit lists, remove-ads flag
    // and banner arguments set above.
    MobileAdsInit();
}

void AdMgr::MobileAdsInit() {
    if (m_Init || m_Initing) {
        return;
    }
    // Stays set until AdInited runs, so a show call that asks for a start in the meantime does not
    // start the network twice.
    m_Initing = true;
    // The completion may come after this manager is gone: it holds only the weak handle.
    engine::AdNetwork::Start([self = self_, mainThread = mainThread_] {
        mainThread->Post([self] {
            if (self) {
                self->HandleInitCompleteAction();
            }
        });
    });
}

void AdMgr::HandleInitCompleteAction() {
    // Reached on the main thread: AdInited creates ad objects and raises an event.
    AdInited();
}

void AdMgr::AdInited() {
    Log("Ad Inited");
    m_Initing = false;
    if (m_Init) {
        return;
    }
    // Set before the event is raised, so a listener that shows an ad at once is not answered with
    // NotInit.
    m_Init = true;
    AdBus::Raise(AdBus::AdMgrInited, std::any(self_));
    LoadInterstitialAd();
    LoadRewardedAd();
    if (m_IsShowBanner) {
        LoadBannerAd();
    }
}

void AdMgr::SetTestDevice() {
    if (Config::TestDeviceIds::AppendTo(m_DeviceIds)) {
        engine::AdNetwork::SetRequestConfiguration({m_DeviceIds});
    }
}

engine::AdRequest AdMgr::CreateAdRequest() {
    return {};
}

void AdMgr::Log(const std::string& log) const {
    Config::LogTag::Log(std::any(log));
}

void AdMgr::ShowTestAdInspector() {
    engine::AdNetwork::OpenAdInspector([](const std::optional<engine::AdError>& error) {
        if (error) {
            Config::LogTag::Log(std::any(error->GetMessage()));
        }
    });
}

void AdMgr::GDPRCallBack(const std::string& /*arg*/) {}

void AdMgr::AdPid(const engine::AdValue& /*e*/) {}

void AdMgr::EnqueueInterstitialCallBack(InterstitialAdCallBack iacb) {
    std::lock_guard lock(m_InterstitialQueueLock);
    m_ADInterstitialCallBack_Queue.push_back(iacb);
}

void AdMgr::EnqueueRewardedCallBack(RewardAdCallBack racb, bool reward) {
    std::lock_guard lock(m_RewardedQueueLock);
    m_ADRewardedCallBack_Queue.push_back(RewardArg{racb, reward});
}

void AdMgr::OnMainThread(std::function<void(AdMgr&)> task) {
    // The task receives the manager as its argument, so callers need not capture this, which could
    // dangle by the time the task runs.
    mainThread_->Post([self = self_, task = std::move(task)] {
        if (self) {
            task(*self);
        }
    });
}

void AdMgr::Update() {
    m_GameTime = engine::Time::time();
    // A frame that delivers an interstitial result does nothing more; rewarded results, the focus
    // event, timers and checks wait for a later frame.
    if (DeliverInterstitial()) {
        return;
    }
    DeliverRewarded();
    if (m_SendFocusEvent) {
        m_SendFocusEvent = false;
        AdBus::Raise(AdBus::ApplicationFocus);
    }
    if (!m_Init) {
        return;
    }
    if (m_ShowGDPR) {
        LoadSDKCanvas();
        m_ShowGDPR = false;
    }
    // While a reward request waits, the reload timers and the checks further down stand still.
    if (m_ShowReawrdAD) {
        RewardWaitStep();
        return;
    }
    bool armed = m_StartUpRewardLoadByCD;
    if (TimerFires(armed, m_RewardLoadTimer, m_CurRewardAdCd)) {
        m_StartUpRewardLoadByCD = false;
        LoadRewardedAd();
    }
    armed = m_StartUpInterLoadByCD;
    if (TimerFires(armed, m_InterLoadTimer, m_CurInterstitialAdCd)) {
        m_StartUpInterLoadByCD = false;
        LoadInterstitialAd();
    }
    // A close sets this flag and also arms the timer above to fire about a second later. The flag
    // starts the reload at once; when the timer then fires, the load call returns early if the ad
    // is loading or loaded, and tries again if that reload has already failed.
    if (m_LoadInters) {
        LoadInterstitialAd();
        m_LoadInters = false;
    }
    if (m_LoadReward) {
        LoadRewardedAd();
        m_LoadReward = false;
    }
    CheckLoadedAd();
    CheckRewardState();
}

// Counts scaled frame time while armed and resets itself when it fires. The comparison is strict,
// so a cool-down of 30 fires on the first frame past 30 seconds. The caller clears the armed flag.
bool AdMgr::TimerFires(bool armed, float& timer, float cooldown) {
    if (!armed) {
        return false;
    }
    timer += static_cast<float>(engine::Time::deltaTime());
    if (timer > cooldown) {
        timer = 0;
        return true;
    }
    return false;
}

bool AdMgr::DeliverInterstitial() {
    // Held while the callback runs; the mutex is recursive, so code called from here may queue a
    // result on the same thread.
    std::lock_guard lock(m_InterstitialQueueLock);
    if (m_ADInterstitialCallBack_Queue.empty()) {
        return false;
    }
    const InterstitialAdCallBack entry = m_ADInterstitialCallBack_Queue.front();
    m_ADInterstitialCallBack_Queue.pop_front();
    // A copy: the callback may register another one while it runs.
    if (const ADInterstitialCallBack callBack = m_ADInterstitialCallBack) {
        callBack(entry);
    }
    // A close ends the show: the callback and any results still queued are dropped, and AdShow
    // false answers the true raised when the ad was shown.
    if (entry == InterstitialAdCallBack::OnAdClosed) {
        m_ADInterstitialCallBack = nullptr;
        m_ADInterstitialCallBack_Queue.clear();
        AdBus::Raise(AdBus::AdShow, std::any(false));
        AdBus::Raise(AdBus::LoadInterstitialAd);
    }
    return true;
}

void AdMgr::DeliverRewarded() {
    std::lock_guard lock(m_RewardedQueueLock);
    if (m_ADRewardedCallBack_Queue.empty()) {
        return;
    }
    const RewardArg entry = m_ADRewardedCallBack_Queue.front();
    Config::LogTag::Log(std::any(entry));
    m_ADRewardedCallBack_Queue.pop_front();
    if (const ADRewardedCallBack callBack = m_ADRewardedCallBack) {
        callBack(entry.m_RewardAdCallBack, entry.m_Rewarded);
    }
    if (entry.m_RewardAdCallBack == RewardAdCallBack::OnAdClosed) {
        // Puts back the scale saved by ShowRewardedAd before listeners hear that the ad is gone.
        engine::Time::SetTimeScale(m_TimeScale_BeforeAD);
        m_ADRewardedCallBack = nullptr;
        m_ADRewardedCallBack_Queue.clear();
        AdBus::Raise(AdBus::AdShow, std::any(false));
        AdBus::Raise(AdBus::LoadRewardAd);
    }
}

void AdMgr::OnApplicationFocus(bool focus) {
    if (focus) {
        // Only noted here and raised by Update, so several gains of focus before that give one
        // event.
        m_SendFocusEvent = true;
    }
}

void AdMgr::RmoveAds() {
    if (m_RemoveAds_) {
        return;
    }
    // Set before anything is destroyed, so load calls are refused from here on and no new object
    // replaces a dropped one.
    m_RemoveAds_ = true;
    if (m_InterstitialAd) {
        m_InterstitialAd->Destroy();
        m_InterstitialAd.reset();
    }
    m_ADInterstitialCallBack = nullptr;
    DropSlotAd(1);
    DropSlotAd(2);
    m_ADRewardedCallBack = nullptr;
    DestroyBanner();
}

void AdMgr::LoadSDKCanvas() {
    if (SDKCanvas) {
        return;
    }
    SDKCanvas = engine::Resources::Instantiate("SDKCanvas");
    if (!SDKCanvas) {
        engine::Log::Error("SDKCanvas no asset");
        return;
    }
    engine::DontDestroyOnLoad(*SDKCanvas);
    PlaceAtOrigin(*SDKCanvas);
}

void AdMgr::PlaceAtOrigin(engine::GameObject& object) {
    engine::Transform& placed = object.transform();
    placed.SetPosition({0, 0, 0});
    placed.SetLocalScale({1, 1, 1});
    // The scalar part comes first, so this is the identity rotation.
    placed.SetRotation(engine::Quaternion(1, 0, 0, 0));
}

}  // namespace SDK::Ad
