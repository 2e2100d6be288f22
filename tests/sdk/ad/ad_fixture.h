#pragma once
// An ad manager on a scripted ad network, driven frame by frame: an app package with the
// built-in templates "SdkLoading" and "SDKCanvas", a journal of the manager's bus events, and
// the callbacks' results in the order they arrived.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <any>
#include <optional>
#include <string>
#include <vector>

#include "platform/ads.h"
#include "platform/content/zip_writer.h"
#include "platform/device.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "sdk/ad/AdBus.h"
#include "sdk/ad/AdMgr.h"
#include "sdk/config/sdk_config_fixture.h"
#include "support/temp_dir.h"

namespace ad_test {

using engine::AdKind;
using engine::AdSimulator;
using SDK::Ad::AdBus;
using SDK::Ad::AdMgr;
using SDK::Ad::InterstitialAdCallBack;
using SDK::Ad::RewardAdCallBack;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

inline std::string Text(InterstitialAdCallBack result) {
    static const char* names[] = {"NotInit", "RemoveAds", "OnNotLoaded", "OnAdClosed",
                                  "FailedToShow"};
    return names[static_cast<int>(result)];
}

inline std::string Text(RewardAdCallBack result, bool reward) {
    static const char* names[] = {"NotInit", "OnNoLoadedTimeOut", "OnAdFailToLoad", "OnAdClosed",
                                  "OnAdFailedToShow"};
    return std::string(names[static_cast<int>(result)]) + (reward ? " true" : " false");
}

// The manager's events on the SDK bus, with a boolean argument written after the name, and the
// callbacks' results, all in one ordered record.
class AdJournal {
  public:
    AdJournal() {
        for (const auto name : kNames) {
            handlers_.push_back(AdBus::Bus::OnActionHandler::FromCallable(
                [this, name](std::any p) { entries.push_back(std::string(name) + Describe(p)); }));
            AdBus::Bus::Instance().AddEventListener(name, handlers_.back());
        }
    }
    ~AdJournal() {
        for (std::size_t i = 0; i < handlers_.size(); ++i) {
            AdBus::Bus::Instance().RemoveEventListener(kNames[i], handlers_[i]);
        }
    }
    AdJournal(const AdJournal&) = delete;
    AdJournal& operator=(const AdJournal&) = delete;

    SDK::Ad::ADInterstitialCallBack Interstitial() {
        return [this](InterstitialAdCallBack result) { entries.push_back("cb " + Text(result)); };
    }
    SDK::Ad::ADRewardedCallBack Rewarded() {
        return [this](RewardAdCallBack result, bool reward) {
            entries.push_back("cb " + Text(result, reward));
        };
    }
    // The entries since the last call.
    std::vector<std::string> Take() {
        std::vector<std::string> taken;
        taken.swap(entries);
        return taken;
    }

    std::vector<std::string> entries;

  private:
    static constexpr std::string_view kNames[] = {
        AdBus::AdMgrInited,      AdBus::AdShow,
        AdBus::ApplicationFocus, AdBus::BannerLoaded,
        AdBus::RewardLoaded,     AdBus::ClosedInsetAd,
        AdBus::ClosedRewardAd,   AdBus::LoadInterstitialAd,
        AdBus::LoadRewardAd};

    static std::string Describe(const std::any& p) {
        if (const bool* flag = std::any_cast<bool>(&p)) {
            return *flag ? " true" : " false";
        }
        return p.has_value() ? " object" : "";
    }

    std::vector<AdBus::Bus::OnActionHandler> handlers_;
};

struct AdOptions {
    bool removeAds = false;
    int rewardTimeOut = 5;
    int firstLoadCd = 10;
    int loadCd = 60;
    bool testDevice = false;
    bool multipleRewardAd = false;
    bool showBanner = false;
    std::vector<std::string> bannerArgs = {};
};

class AdFixture : public ::testing::Test {
  protected:
    AdFixture() {
        engine::ZipWriter package;
        package.Add("res/SdkLoading.json", R"({"name": "SdkLoading"})");
        package.Add("res/SDKCanvas.json", R"({"name": "SDKCanvas"})");
        package.Write(temp_ / "game.apk");
        engine::DeviceProfile profile;
        profile.platform = engine::PlatformKind::Linux;
        profile.appPackagePath = (temp_ / "game.apk").string();
        profile.packageDataFolder = (temp_ / "package").string();
        profile.writableDataFolder = (temp_ / "data").string();
        device_.emplace(profile);
    }

    void WritePackageFile(const std::string& name, const std::string& text) {
        temp_.Write("package/" + name, text);
    }

    // An ad manager given options, whose network start has not completed yet.
    engine::Ref<AdMgr> Make(const AdOptions& o = {}) {
        ads_ = engine::GameObject::Create("SDKMgr")->AddComponent<AdMgr>();
        ads_->Init(o.removeAds, o.rewardTimeOut, o.firstLoadCd, o.loadCd, o.testDevice,
                   o.multipleRewardAd, o.showBanner, o.bannerArgs);
        return ads_;
    }

    // An ad manager whose network has started and whose first loads are under way; the journal
    // starts after "AdMgrInited".
    engine::Ref<AdMgr> Started(const AdOptions& o = {}) {
        Make(o);
        engine::AdSimulator::CompleteStart();
        Frame();
        journal_.Take();
        return ads_;
    }

    // One frame after the network's thread has delivered everything queued.
    void Frame(double seconds = 0.1) {
        engine::AdSimulator::WaitIdle();
        engine_.Step(seconds);
    }
    // A frame of no length: what the network's thread handed to the main thread is done.
    void Settle() { Frame(0); }
    void Frames(int count, double seconds = 0.1) {
        for (int i = 0; i < count; ++i) {
            Frame(seconds);
        }
    }

    // The newest object of kind; fails the test when there is none.
    static int Last(engine::AdKind kind) {
        const auto record = engine::AdSimulator::last(kind);
        EXPECT_TRUE(record.has_value());
        return record ? record->id : 0;
    }
    static engine::AdRecord Record(int id) { return engine::AdSimulator::object(id); }
    static int Count(engine::AdKind kind) {
        return static_cast<int>(engine::AdSimulator::objects(kind).size());
    }

    sdk_test::SdkSwitchesGuard switches_;
    test_support::TempDir temp_;
    std::optional<engine::ScopedDevice> device_;
    engine::ScopedScriptedAds scripted_;
    engine::ScopedLogCapture log_;
    engine::Engine engine_;
    AdJournal journal_;
    engine::Ref<AdMgr> ads_;
};

}  // namespace ad_test
