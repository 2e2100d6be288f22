/*
 * Gives the game code static calls that need no object in hand. The ad and remote-config calls go
 * through one shared scene component, found or created on first use, whose Awake loads the
 * settings. InitSDK must run before they have managers to talk to: it starts the social SDK, then
 * analytics, then ads with those settings. The tools, pages and consent calls go straight to the
 * platform or SDK helpers and work without the component.
 */
#include "sdk/SDKMgr.h"

#include <stdexcept>
#include <utility>

#include "platform/device.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/settings.h"
#include "platform/social.h"
#include "platform/template.h"
#include "sdk/ad/AdMgr.h"
#include "sdk/common/SDKEventDispatcher.h"
#include "sdk/config/LoadSdkConfig.h"
#include "sdk/config/LogTag.h"
#include "sdk/config/PackageData.h"
#include "sdk/config/SDKConfig.h"
#include "sdk/tools/SdkTools.h"

namespace SDK {
namespace {

using Common::SDKEventDispatcher;
using Config::SDKConfig;
using Tools::SdkTools;

constexpr const char* kObjectName = "SDKMgr";

}  // namespace

// Only the three timings are registered as fields; the ad flags are not, and get their values from
// the code's defaults or the app settings.
void SDKMgr::RegisterType() {
    engine::TypeRegistry::Instance()
        .Register<SDKMgr>(kObjectName)
        .Field("m_RewardTimeOut", &SDKMgr::m_RewardTimeOut)
        .Field("m_AdFirstLoadCD", &SDKMgr::m_AdFirstLoadCD)
        .Field("m_AdLoadCD", &SDKMgr::m_AdLoadCD);
}

engine::Ref<SDKMgr> SDKMgr::Instance() {
    if (FindInstance()) {
        return s_SDKMgr;
    }
    // The creation hook runs inside AddComponent; its settings load may already find and store
    // the new component.
    engine::Ref<SDKMgr> created = engine::GameObject::Create(kObjectName)->AddComponent<SDKMgr>();
    // Awake stores the component only by way of LoadSdkConfig, and only if settings were read.
    // Without them s_SDKMgr is still empty here, and this assignment keeps the next call from
    // having to search.
    if (!s_SDKMgr) {
        s_SDKMgr = created;
    }
    return s_SDKMgr;
}

// A failed search stores nothing, so the scenes are searched again on the next call.
engine::Ref<SDKMgr> SDKMgr::FindInstance() {
    if (!s_SDKMgr) {
        s_SDKMgr = engine::FindObjectOfType<SDKMgr>();
    }
    return s_SDKMgr;
}

void SDKMgr::Awake() {
    if (s_SDKMgr) {
        // A second facade, say from a scene holding its own copy, removes itself.
        engine::Destroy(gameObject());
        // Leaving here keeps listening_ false and the settings unread, so this copy's OnDestroy
        // has no listener to remove.
        return;
    }
    gameObject().SetName(kObjectName);
    // The mark goes to the topmost ancestor, so a facade placed below other objects keeps its
    // whole tree across scene changes.
    engine::DontDestroyOnLoad(transform().root().gameObject());
    LoadSdkConfig();
    SDKEventDispatcher::Instance().AddEventListener(
        SDKEventDispatcher::AdShow, SDKEventDispatcher::Handler::Bind<&SDKMgr::OnAdShow>(this));
    listening_ = true;
}

void SDKMgr::OnDestroy() {
    // The removal names the same event and the same binding as Awake did. The handler holds a
    // plain this, so it must leave the bus before the component goes.
    if (listening_) {
        SDKEventDispatcher::Instance().RemoveEventListener(
            SDKEventDispatcher::AdShow, SDKEventDispatcher::Handler::Bind<&SDKMgr::OnAdShow>(this));
        listening_ = false;
    }
}

void SDKMgr::LoadSdkConfig() {
    // When no settings come back, the flags and the cool-down keep their present values.
    if (const auto config = Config::ReadAppConfig()) {
        // The reload cool-down goes to the shared instance, which the scenes answer with this
        // component; it is looked up without creating one, so a facade never makes another.
        const engine::Ref<SDKMgr> shared = FindInstance();
        SDKMgr& target = shared ? *shared : *this;
        // The three flags belong to this component even when target is another one; only the
        // cool-down follows the shared instance.
        Config::ApplyAppConfig(*config,
                               {TestDevice, IsShowBanner, IsMultipleRewardAd, target.m_AdLoadCD});
    }
}

void SDKMgr::OnAdShow(std::any /*p*/) {}

// Calling Instance first means that a newly made facade has run Awake, and so has its settings,
// before StartAdMgr reads them. A second call reuses both managers but runs their Init again, and
// starts the social SDK again.
void SDKMgr::InitSDK(bool isRemoveAds, std::vector<std::string> bannerArgs) {
    const engine::Ref<SDKMgr> facade = Instance();
    facade->StartSocialSdk();
    Config::LogTag::Log("InitSDK");
    facade->gameObject().SetName(kObjectName);
    facade->StartAnalyticsMgr();
    facade->StartAdMgr(isRemoveAds, std::move(bannerArgs));
}

void SDKMgr::StartSocialSdk() {
    // The queue is fetched now, on the calling thread, and captured, so the callback needn't look
    // up the current engine on whichever thread it runs. IsInitialized is asked later still, when
    // the posted job runs.
    engine::SocialSdk::Init([mainThread = engine::Engine::Current().mainThreadQueue()] {
        mainThread->Post([] {
            engine::Log::Info(engine::SocialSdk::IsInitialized() ? "sn inited" : "sn not inited");
        });
    });
}

void SDKMgr::StartAnalyticsMgr() {
    if (!m_AnalyticsMgr) {
        m_AnalyticsMgr = gameObject().GetOrAddComponent<AnalyticsMgr>();
    }
    m_AnalyticsMgr->Init();
}

// Instance may create the facade here, but that alone brings no analytics manager, so the call
// still throws until InitSDK has run.
std::optional<std::string> SDKMgr::GetRemoteConfigGetValue(
    const std::string& key, std::optional<std::string> defaultValue) {
    const engine::Ref<AnalyticsMgr> analytics = Instance()->m_AnalyticsMgr;
    if (!analytics) {
        throw std::logic_error(
            "SDKMgr.GetRemoteConfigGetValue needs the analytics manager: call InitSDK first");
    }
    return analytics->RemoteConfigGetValue(key, std::move(defaultValue));
}

// An ad manager already sitting on the object is taken over rather than doubled. For a newly
// created facade without settings, the timings passed on are 5, 10 and 60 seconds.
void SDKMgr::StartAdMgr(bool isRemoveAds, std::vector<std::string> bannerArgs) {
    if (!m_AdMgr) {
        m_AdMgr = gameObject().GetOrAddComponent<Ad::AdMgr>();
    }
    m_AdMgr->Init(isRemoveAds, m_RewardTimeOut, m_AdFirstLoadCD, m_AdLoadCD, TestDevice,
                  IsMultipleRewardAd, IsShowBanner, std::move(bannerArgs));
}

// The call name ends up in the message, as in "SDKMgr.ShowBannerAd needs the ad manager", so each
// caller passes its own. The reference is meant for immediate use; the facade's m_AdMgr is what
// holds the manager.
Ad::AdMgr& SDKMgr::RequireAdMgr(const char* call) {
    const engine::Ref<SDKMgr> facade = Instance();
    if (!facade->m_AdMgr) {
        throw std::logic_error(std::string("SDKMgr.") + call +
                               " needs the ad manager: call InitSDK first.");
    }
    return *facade->m_AdMgr;
}

void SDKMgr::ShowBannerAd() {
    RequireAdMgr("ShowBannerAd").ShowBannerAd();
}

void SDKMgr::CloseBannerAd() {
    RequireAdMgr("CloseBannerAd").CloseBannerAd();
}

// A missing manager is tolerated here, unlike in the banner calls. Nothing is returned or thrown,
// so a caller that waits for callBack can't tell that no ad was asked for.
void SDKMgr::ShowInterstitialAd(Ad::ADInterstitialCallBack callBack) {
    if (const engine::Ref<Ad::AdMgr> ads = Instance()->m_AdMgr) {
        ads->ShowInterstitialAd_SendEvent(std::move(callBack));
    }
}

void SDKMgr::ShowRewardedAd(Ad::ADRewardedCallBack callBack) {
    if (const engine::Ref<Ad::AdMgr> ads = Instance()->m_AdMgr) {
        ads->ShowRewardedAd(std::move(callBack));
    }
}

void SDKMgr::ShowTestAdInspector() {
    if (const engine::Ref<Ad::AdMgr> ads = Instance()->m_AdMgr) {
        ads->ShowTestAdInspector();
    }
}

void SDKMgr::RemoveAds() {
    if (const engine::Ref<Ad::AdMgr> ads = Instance()->m_AdMgr) {
        ads->RmoveAds();
    }
}

// Because a missing manager throws, false here is the manager's own answer and never means that
// InitSDK was left out. The same holds for the other queries below.
bool SDKMgr::BannerAdLoaded() {
    return RequireAdMgr("BannerAdLoaded").BannerLoaded();
}

bool SDKMgr::InterstitialAdLoaded() {
    return RequireAdMgr("InterstitialAdLoaded").InterstitialAdLoaded();
}

bool SDKMgr::RewardAdLoaded() {
    return RequireAdMgr("RewardAdLoaded").RewardedAdLoaded();
}

float SDKMgr::LastCloseAdTime() {
    return RequireAdMgr("LastCloseAdTime").LastCloseAdTime();
}

float SDKMgr::LastClosedInterstitialAdTime() {
    return RequireAdMgr("LastClosedInterstitialAdTime").LastClosedInterstitialAdTime();
}

float SDKMgr::LastClosedRewardedAdTime() {
    return RequireAdMgr("LastClosedRewardedAdTime").LastClosedRewardedAdTime();
}

void SDKMgr::RateGame() {
    SdkTools::OpenChanel(SDKConfig::PackageName());
}

void SDKMgr::OpenChanel(const std::string& packageName) {
    SdkTools::OpenChanel(packageName);
}

void SDKMgr::ShareOther(const std::string& desc) {
    SdkTools::ShareOther(desc, SDKConfig::PackageName());
}

void SDKMgr::SDKSendMessage(const std::string& message) {
    SdkTools::SendMessage(message);
}

void SDKMgr::ShowTost(const std::string& message) {
    SdkTools::ShowTost(message);
}

void SDKMgr::Vibrator(std::int32_t time) {
    SdkTools::Vibrator(time);
}

void SDKMgr::OpenSocialPage() {
    engine::Device::OpenURL(std::string(SDKConfig::Url_SocialPage));
}

std::string SDKMgr::GetDataFilePath(const std::string& fileName) {
    // The Config:: prefix is needed: the bare name would find this member first and call itself
    // without end.
    return Config::GetDataFilePath(fileName);
}

bool SDKMgr::AgreePrivacy() {
    // A missing key reads as 0, so consent counts as not given. Any stored value other than 1 also
    // reads as false, so SetAgreePrivacy must go on writing exactly 1.
    return engine::Settings::GetInt(kAgreePrivacyKey, 0) == 1;
}

void SDKMgr::SetAgreePrivacy(bool agree) {
    if (agree) {
        engine::Settings::SetInt(kAgreePrivacyKey, 1);
    }
}

void SDKMgr::StartUpGame(const std::function<void()>& StartUp) {
    // StartUp is tested first because calling an empty std::function throws
    // std::bad_function_call.
    if (StartUp && engine::Device::platform() != engine::PlatformKind::IPhone) {
        StartUp();
    }
}

void SDKMgr::ShowPrivacy() {
    engine::Device::OpenURL(std::string(SDKConfig::Url_Privacy));
}

void SDKMgr::ShowTermsOfService() {
    engine::Device::OpenURL(std::string(SDKConfig::Url_TermsOfService));
}

}  // namespace SDK
