#include "sdk/SDKMgr.h"

#include "platform/device.h"
#include "platform/engine.h"
#include "platform/settings.h"
#include "platform/template.h"
#include "sdk/common/SDKEventDispatcher.h"
#include "sdk/config/LoadSdkConfig.h"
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
    if (!s_SDKMgr) {
        s_SDKMgr = created;
    }
    return s_SDKMgr;
}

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
        return;
    }
    gameObject().SetName(kObjectName);
    engine::DontDestroyOnLoad(transform().root().gameObject());
    LoadSdkConfig();
    SDKEventDispatcher::Instance().AddEventListener(
        SDKEventDispatcher::AdShow, SDKEventDispatcher::Handler::Bind<&SDKMgr::OnAdShow>(this));
    listening_ = true;
}

void SDKMgr::OnDestroy() {
    if (listening_) {
        SDKEventDispatcher::Instance().RemoveEventListener(
            SDKEventDispatcher::AdShow, SDKEventDispatcher::Handler::Bind<&SDKMgr::OnAdShow>(this));
        listening_ = false;
    }
}

void SDKMgr::LoadSdkConfig() {
    if (const auto config = Config::ReadAppConfig()) {
        // The reload cool-down goes to the shared instance, which the scenes answer with this
        // component; it is looked up without creating one, so a facade never makes another.
        const engine::Ref<SDKMgr> shared = FindInstance();
        SDKMgr& target = shared ? *shared : *this;
        Config::ApplyAppConfig(*config,
                               {TestDevice, IsShowBanner, IsMultipleRewardAd, target.m_AdLoadCD});
    }
}

void SDKMgr::OnAdShow(std::any /*p*/) {}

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
    return Config::GetDataFilePath(fileName);
}

bool SDKMgr::AgreePrivacy() {
    return engine::Settings::GetInt(kAgreePrivacyKey, 0) == 1;
}

void SDKMgr::SetAgreePrivacy(bool agree) {
    if (agree) {
        engine::Settings::SetInt(kAgreePrivacyKey, 1);
    }
}

void SDKMgr::StartUpGame(const std::function<void()>& StartUp) {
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
