// The two rewarded slots: loading, the reward wait, alternation, expiry and availability.
#include "platform/log.h"
#include "platform/random.h"
#include "platform/resources.h"
#include "sdk/ad/AdBus.h"
#include "sdk/ad/AdMgr.h"
#include "sdk/config/LogTag.h"

namespace SDK::Ad {
namespace {

// Limits in seconds of game time, compared with a strict greater-than, so each acts on the first
// frame past its value.
constexpr float kExpiryCheckSeconds = 5;
constexpr float kExpirySeconds = 1800;
constexpr float kStateCheckSeconds = 1;

bool LoadingOrLoaded(AdLoadState state) {
    return state == AdLoadState::Loading || state == AdLoadState::Loaded;
}

}  // namespace

// Expects slot 1 or 2; a value other than 1 selects the second slot, here and in the two accessors
// that follow.
std::atomic<AdLoadState>& AdMgr::SlotState(int slot) {
    return slot == 1 ? m_RewardedAdLoad1 : m_RewardedAdLoad2;
}

std::atomic<std::int32_t>& AdMgr::SlotLoadedTime(int slot) {
    return slot == 1 ? m_RewardAd1LoadedTime : m_RewardAd2LoadedTime;
}

AdMgr::Rewarded& AdMgr::SlotAd(int slot) {
    return slot == 1 ? m_RewardedAd1 : m_RewardedAd2;
}

// Works on the slot's object only and leaves its load state alone, so callers set SlotState
// themselves. Id 0 means whatever the slot holds.
void AdMgr::DropSlotAd(int slot, int objectId) {
    Rewarded& ad = SlotAd(slot);
    // A late notification of an object the slot has already replaced leaves the new one alone.
    if (ad && (objectId == 0 || ad->id() == objectId)) {
        ad->Destroy();
        ad.reset();
    }
}

bool AdMgr::RewardedAdLoaded() const {
    if (m_RewardedAd1) {
        return m_RewardedAd1->IsLoaded();
    }
    return m_RewardedAd2 && m_RewardedAd2->IsLoaded();
}

void AdMgr::LoadRewardedAd() {
    if (m_RemoveAds_) {
        return;
    }
    // Without the multiple setting only slot 1 is filled, and slot 2 keeps its initial state.
    for (int slot = 1; slot <= (m_MultipleRewardAd ? 2 : 1); ++slot) {
        if (!LoadingOrLoaded(SlotState(slot))) {
            // Set ahead of the load, so that a quick loaded notification is not overwritten by
            // Loading.
            SlotState(slot) = AdLoadState::Loading;
            Log(Name(RewardedAdEvent::RewardedAd_Load));
            LoadRewardedAd_Native(slot);
        }
    }
}

void AdMgr::LoadRewardedAd_Native(int id) {
    if (id != 1 && id != 2) {
        return;
    }
    // A reference to the slot itself, so the assignment further down fills it.
    Rewarded& ad = SlotAd(id);
    if (ad) {
        ad->Load(CreateAdRequest());
        return;
    }
    const int count = static_cast<int>(RewardedAdList.size());
    // Both slots draw from one running index, and a rewarded object is dropped after a close or a
    // failed load, so each new object moves on to the next unit. With five units and a random
    // start of 3, slot 1 takes index 3, slot 2 takes 4 and the next object wraps round to 0.
    m_CurRewardAdID =
        m_CurRewardAdID == -1 ? engine::Random::Range(0, count) : (m_CurRewardAdID + 1) % count;
    const std::string& unit = RewardedAdList.at(m_CurRewardAdID);
    engine::Log::Info("使用广告ID: " + unit);
    ad = std::make_shared<engine::RewardedAd>(unit);
    // Attached before Load, so no notification of the load can be missed.
    ad->SetHandlers(RewardedHandlers(id, ad->id()));
    ad->Load(CreateAdRequest());
}

// The handlers carry the object's id rather than its shared pointer, which would let the object
// keep itself alive through its own handlers. DropSlotAd compares the id with the object now in
// the slot.
engine::AdHandlers AdMgr::RewardedHandlers(int slot, int objectId) {
    engine::AdHandlers handlers;
    handlers.loaded = [this, slot] { RewardOnAdLoaded(slot); };
    handlers.failedToShow = [this, slot, objectId](const engine::AdError& e) {
        RewardOnAdFailedToShow(slot, objectId, e);
    };
    handlers.closed = [this, slot, objectId] { RewardOnAdClosed(slot, objectId); };
    handlers.failedToLoad = [this, slot, objectId](const engine::LoadAdError& e) {
        RewardOnAdFailedToLoad(slot, objectId, e);
    };
    handlers.opening = [this] { Log(Name(RewardedAdEvent::RewardedAd_Opening)); };
    handlers.userEarnedReward = [this](const engine::AdReward&) {
        Log(Name(RewardedAdEvent::RewardedAd_UserEarnedReward));
        // Kept until the close notification collects it; the reward alone queues nothing.
        m_GetReward = true;
    };
    handlers.paid = [this](const engine::AdValue&) {
        Log(Name(RewardedAdEvent::RewardedAd_PaidEvent));
    };
    handlers.impressionRecorded = [this] {
        Log(Name(RewardedAdEvent::RewardedAd_DidRecordImpression));
    };
    return handlers;
}

// Stops game time and opens a wait; it never shows the ad itself. Update runs RewardWaitStep until
// a slot is loaded, the loads fail or the time runs out, so even an ad that is ready appears only
// in a later frame.
void AdMgr::ShowRewardedAd(ADRewardedCallBack callBack) {
    engine::Log::Info("Time.timeScale: " +
                      Config::LogTag::Text(std::any(engine::Time::timeScale())));
    m_TimeScale_BeforeAD = static_cast<float>(engine::Time::timeScale());
    engine::Time::SetTimeScale(0);
    if (m_RemoveAds_) {
        engine::Time::SetTimeScale(m_TimeScale_BeforeAD);
        if (callBack) {
            // With ads removed the caller gets the reward at once, reported as a close with true.
            callBack(RewardAdCallBack::OnAdClosed, true);
        }
        return;
    }
    Log(Name(RewardedAdEvent::RewardedAd_Show));
    if (!m_Init) {
        engine::Time::SetTimeScale(m_TimeScale_BeforeAD);
        m_ADRewardedCallBack = callBack;
        if (callBack) {
            callBack(RewardAdCallBack::NotInit, false);
        }
        MobileAdsInit();
        return;
    }
    m_ADRewardedCallBack = callBack;
    // Each request gets the full time-out, whatever an earlier wait had used up.
    m_RewardAdTimer = 0;
    m_ShowReawrdAD = true;
    if (AdLoading) {
        engine::Destroy(AdLoading);
    }
    AdLoading = engine::Resources::Instantiate("SdkLoading");
    if (AdLoading) {
        PlaceAtOrigin(*AdLoading);
    }
    engine::Log::Info("CanCallPhoneBack false");
    // With one slot in use the second is empty and the condition holds every time; LoadRewardedAd
    // itself skips a slot that is loading or loaded.
    if (!m_RewardedAd1 || !m_RewardedAd2) {
        LoadRewardedAd();
    }
}

void AdMgr::EndRewardWait() {
    engine::Time::SetTimeScale(m_TimeScale_BeforeAD);
    if (AdLoading) {
        engine::Destroy(AdLoading);
    }
    m_ShowReawrdAD = false;
    engine::Log::Info("CanCallPhoneBack true");
}

void AdMgr::RewardWaitStep() {
    const AdLoadState s1 = m_RewardedAdLoad1;
    const AdLoadState s2 = m_RewardedAdLoad2;
    if (s1 == AdLoadState::Loaded || s2 == AdLoadState::Loaded) {
        // Restores the time scale and removes the loading object before the ad opens. One loaded
        // slot is enough, even if the other is still loading.
        EndRewardWait();
        ShowRewardedAd_Native();
        return;
    }
    const bool waiting = m_MultipleRewardAd
                             ? s1 == AdLoadState::Loading && s2 == AdLoadState::Loading
                             : s1 == AdLoadState::Loading;
    if (waiting) {
        // Unscaled time, because ShowRewardedAd has set the time scale to 0 and scaled time would
        // not advance.
        m_RewardAdTimer += static_cast<float>(engine::Time::unscaledDeltaTime());
        if (m_RewardAdTimer > m_RewardAdTimeOut) {
            m_ShowReawrdAD = false;
            Log(Name(RewardedAdEvent::RewardedAd_OutTime));
            EndRewardWait();
            // Called directly instead of through the queue, then cleared, so a result that arrives
            // later is not passed to a caller already told of the time-out.
            if (const ADRewardedCallBack callBack = m_ADRewardedCallBack) {
                callBack(RewardAdCallBack::OnNoLoadedTimeOut, false);
            }
            m_ADRewardedCallBack = nullptr;
            return;
        }
    }
    const bool allFailed = m_RewardedAdLoad1 == AdLoadState::NoLoad &&
                           (!m_MultipleRewardAd || m_RewardedAdLoad2 == AdLoadState::NoLoad);
    // Only the wait ends here. Each failed load has queued OnAdFailToLoad, and DeliverRewarded
    // passes that to the callback, which is still registered.
    if (allFailed) {
        EndRewardWait();
    }
}

// The index names the slot to try first and changes only when that slot is shown. With both
// loaded, slot 1 is shown and the index becomes 2. If the index is 1 and only slot 2 is loaded,
// slot 2 is shown and the index stays 1, so slot 1 keeps its turn.
void AdMgr::ShowRewardedAd_Native() {
    if (m_ShowAdIndex == 1) {
        if (ShowRewardAd1()) {
            m_ShowAdIndex = 2;
        } else {
            ShowRewardAd2();
        }
    } else if (ShowRewardAd2()) {
        m_ShowAdIndex = 1;
    } else {
        ShowRewardAd1();
    }
}

bool AdMgr::ShowRewardAd1() {
    return ShowRewardAd(1);
}

bool AdMgr::ShowRewardAd2() {
    return ShowRewardAd(2);
}

bool AdMgr::ShowRewardAd(int slot) {
    const Rewarded& ad = SlotAd(slot);
    if (!ad || !ad->IsLoaded()) {
        return false;
    }
    // No longer Loaded, so the expiry check does not destroy the ad while it is on screen and the
    // availability check stops counting it.
    SlotState(slot) = AdLoadState::Showing;
    AdBus::Raise(AdBus::AdShow, std::any(true));
    Log(slot == 1 ? "m_RewardedAd1 Show" : "m_RewardedAd2 Show");
    ad->Show();
    return true;
}

void AdMgr::RewardOnAdLoaded(int slot) {
    SlotState(slot) = AdLoadState::Loaded;
    SlotLoadedTime(slot) = static_cast<std::int32_t>(GameTime());
    Log((slot == 1 ? "1_" : "2_") + std::string(Name(RewardedAdEvent::RewardedAd_Loaded)));
}

// After a close the timer is moved to one second before its end: a cool-down of 30 starts at 29.
// Otherwise the time already counted is kept. The timer is a plain field, so this belongs on the
// main thread.
void AdMgr::ArmRewardReload(bool afterClose) {
    if (afterClose) {
        m_RewardLoadTimer = m_CurRewardAdCd - 1;
    }
    m_StartUpRewardLoadByCD = true;
}

void AdMgr::RewardOnAdFailedToLoad(int slot, int objectId, const engine::LoadAdError& error) {
    Log(Name(RewardedAdEvent::RewardedAd_FailedToLoad) + error.GetMessage());
    OnMainThread([slot, objectId](AdMgr& self) {
        self.ArmRewardReload(false);
        self.SlotState(slot) = AdLoadState::NoLoad;
        // Dropping the object makes the next load create a new one with the next unit.
        self.DropSlotAd(slot, objectId);
        if (++self.m_RewardedLoadFialTimes >= 2) {
            self.m_CurRewardAdCd = self.m_RewardLoadAdCd;
        }
        self.EnqueueRewardedCallBack(RewardAdCallBack::OnAdFailToLoad, false);
    });
}

void AdMgr::RewardOnAdClosed(int slot, int objectId) {
    Log(Name(RewardedAdEvent::RewardedAd_Closed));
    // Read here, in notification order: an earned reward goes with the close it came before.
    const bool reward = m_GetReward.exchange(false);
    OnMainThread([slot, objectId, reward](AdMgr& self) {
        // The slot is emptied before the reload is requested, so the next load builds a new object
        // instead of loading the used one again.
        self.SlotState(slot) = AdLoadState::NoLoad;
        self.m_LastClosedRewardedAdTime = self.GameTime();
        self.m_LastCloseAdTime = self.GameTime();
        self.DropSlotAd(slot, objectId);
        self.EnqueueRewardedCallBack(RewardAdCallBack::OnAdClosed, reward);
        self.ArmRewardReload(true);
        AdBus::Raise(AdBus::ClosedRewardAd);
        self.m_LoadReward = true;
    });
}

void AdMgr::RewardOnAdFailedToShow(int slot, int objectId, const engine::AdError& error) {
    Log(std::string(Name(RewardedAdEvent::RewardedAd_FailedToShow)) + "_" + error.GetMessage());
    OnMainThread([slot, objectId](AdMgr& self) {
        self.SlotState(slot) = AdLoadState::NoLoad;
        self.DropSlotAd(slot, objectId);
        self.EnqueueRewardedCallBack(RewardAdCallBack::OnAdFailedToShow, false);
    });
}

void AdMgr::CheckLoadedAd() {
    m_CheckTimer += static_cast<float>(engine::Time::deltaTime());
    if (!(m_CheckTimer > kExpiryCheckSeconds)) {
        return;
    }
    m_CheckTimer = 0;
    if (m_RemoveAds_) {
        return;
    }
    const float now = GameTime();
    for (int slot = 1; slot <= 2; ++slot) {
        // An ad loaded at game time 100 is replaced by the first check after 1900. Ads in other
        // states are left alone.
        if (SlotState(slot) == AdLoadState::Loaded &&
            now - static_cast<float>(SlotLoadedTime(slot)) > kExpirySeconds) {
            SlotLoadedTime(slot) = static_cast<std::int32_t>(now);
            // Dropped before the load, since LoadRewardedAd_Native would otherwise reuse the old
            // object. Loading is set by hand because this path refills one slot without going
            // through LoadRewardedAd.
            DropSlotAd(slot);
            SlotState(slot) = AdLoadState::Loading;
            Log(Name(RewardedAdEvent::RewardedAd_Load));
            LoadRewardedAd_Native(slot);
        }
    }
}

void AdMgr::CheckRewardState() {
    m_CheckStateTimer += static_cast<float>(engine::Time::deltaTime());
    if (!(m_CheckStateTimer > kStateCheckSeconds)) {
        return;
    }
    m_CheckStateTimer = 0;
    // Removed ads count as available, because ShowRewardedAd then grants the reward without an ad.
    const bool available = m_RemoveAds_ || m_RewardedAdLoad1 == AdLoadState::Loaded ||
                           m_RewardedAdLoad2 == AdLoadState::Loaded;
    // Raised only on a change. The stored value starts as true, so a first check that finds
    // nothing loaded reports false.
    if (available != m_State) {
        m_State = available;
        AdBus::Raise(AdBus::RewardLoaded, std::any(available));
    }
}

}  // namespace SDK::Ad
