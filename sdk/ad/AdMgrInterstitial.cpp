// The banner and the interstitial.
#include <charconv>
#include <stdexcept>

#include "platform/log.h"
#include "platform/random.h"
#include "sdk/ad/AdBus.h"
#include "sdk/ad/AdMgr.h"
#include "sdk/config/SDKConfig.h"

namespace SDK::Ad {
namespace {

// Accepts only text that is a number from end to end. "-12" gives -12, while "12px" stops at the p
// and is refused, as are an empty string, a leading space or plus sign, and a value that does not
// fit an int.
int ParseBannerArg(const std::string& text) {
    int value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || stop != end) {
        throw std::invalid_argument("The banner argument \"" + text +
                                    "\" is not a decimal integer.");
    }
    return value;
}

}  // namespace

void AdMgr::LoadBannerAd() {
    if (m_RemoveAds_) {
        return;
    }
    if (m_BannerView) {
        m_BannerView->Destroy();
    }
    const std::string unit = Config::SDKConfig::BannerID();
    // Exactly four arguments select the constructor with explicit values; with any other count
    // they are ignored and the banner is made from the unit alone.
    if (m_BannerArgs.size() == 4) {
        int values[4];
        for (int i = 0; i < 4; ++i) {
            values[i] = ParseBannerArg(m_BannerArgs[i]);
        }
        Log("BannerArgs: " + m_BannerArgs[0] + "," + m_BannerArgs[1] + "," + m_BannerArgs[2] + "," +
            m_BannerArgs[3]);
        m_BannerView =
            std::make_unique<engine::BannerAd>(unit, values[0], values[1], values[2], values[3]);
    } else {
        m_BannerView = std::make_unique<engine::BannerAd>(unit);
    }
    Log("LoadBanner");
    engine::AdHandlers handlers;
    // Runs on the network's thread, so it sets the atomic flag directly but leaves the event to a
    // main thread task.
    handlers.loaded = [this] {
        Log("BannerOnAdLoaded");
        m_BannerLoaded = true;
        OnMainThread([](AdMgr&) { AdBus::Raise(AdBus::BannerLoaded); });
    };
    handlers.failedToLoad = [](const engine::LoadAdError&) {};
    handlers.opening = [] {};
    handlers.closed = [this] { m_BannerLoaded = false; };
    handlers.paid = [](const engine::AdValue&) {};
    m_BannerView->SetHandlers(std::move(handlers));
    m_BannerView->Load(CreateAdRequest());
    // The banner loads out of sight and appears only when ShowBannerAd is called.
    m_BannerView->Hide();
}

void AdMgr::ShowBannerAd() {
    if (!m_IsShowBanner) {
        return;
    }
    if (m_RemoveAds_) {
        DestroyBanner();
        return;
    }
    Log("ShowBannerAd");
    if (m_BannerView) {
        m_BannerView->Show();
    }
}

void AdMgr::CloseBannerAd() {
    if (m_RemoveAds_) {
        DestroyBanner();
    } else if (m_BannerView) {
        // Hidden rather than destroyed, so ShowBannerAd can bring the same banner back without a
        // new load.
        m_BannerView->Hide();
    }
}

void AdMgr::DestroyBanner() {
    if (m_BannerView) {
        m_BannerView->Destroy();
        m_BannerView.reset();
    }
}

bool AdMgr::InterstitialAdLoaded() const {
    return m_InterstitialAd && m_InterstitialAd->IsLoaded();
}

void AdMgr::LoadInterstitialAd() {
    const AdLoadState state = m_InterstitialAdLoad;
    if (m_RemoveAds_ || state == AdLoadState::Loading || state == AdLoadState::Loaded) {
        return;
    }
    // Set before the load starts, because the loaded notification may arrive on the network's
    // thread before the call returns; setting it afterwards could overwrite Loaded with Loading
    // and block later loads.
    m_InterstitialAdLoad = AdLoadState::Loading;
    Log(Name(InterstitialAdEvent::Interstitial_Load));
    LoadInterstitialAd_Native();
}

void AdMgr::LoadInterstitialAd_Native() {
    // The object is made once, with a unit picked at random, and kept after a close. Later loads
    // skip this block and call Load again on the same object with the same handlers.
    if (!m_InterstitialAd) {
        const int count = static_cast<int>(InterstitialAdList.size());
        m_CurIntersAdID =
            m_CurIntersAdID == -1 ? engine::Random::Range(0, count) : (m_CurIntersAdID + 1) % count;
        const std::string& unit = InterstitialAdList.at(m_CurIntersAdID);
        engine::Log::Info("使用广告ID: " + unit);
        m_InterstitialAd = std::make_unique<engine::InterstitialAd>(unit);
        engine::AdHandlers handlers;
        handlers.loaded = [this] {
            m_InterstitialAdLoad = AdLoadState::Loaded;
            Log(Name(InterstitialAdEvent::Interstitial_Loaded));
        };
        handlers.failedToLoad = [this](const engine::LoadAdError& e) {
            InterstitialOnAdFailedToLoad(e);
        };
        handlers.opening = [this] { Log(Name(InterstitialAdEvent::Interstitial_Opening)); };
        handlers.closed = [this] { InterstitialOnAdClosed(); };
        handlers.paid = [this](const engine::AdValue&) {
            Log(Name(InterstitialAdEvent::Interstitial_PaidEvent));
        };
        handlers.impressionRecorded = [this] {
            Log(Name(InterstitialAdEvent::Interstitial_DidRecordImpression));
        };
        handlers.failedToShow = [this](const engine::AdError& e) {
            InterstitialOnAdFailedToShow(e);
        };
        m_InterstitialAd->SetHandlers(std::move(handlers));
    }
    if (!m_InterstitialAd->IsLoaded()) {
        m_InterstitialAd->Load(CreateAdRequest());
    }
}

// Answers RemoveAds, NotInit and OnNotLoaded directly, before it returns. The outcome of an ad
// that was really shown comes later, through the queue and DeliverInterstitial.
void AdMgr::ShowInterstitialAd_SendEvent(ADInterstitialCallBack callBack) {
    if (m_RemoveAds_) {
        if (callBack) {
            callBack(InterstitialAdCallBack::RemoveAds);
        }
        return;
    }
    if (!m_Init) {
        if (callBack) {
            callBack(InterstitialAdCallBack::NotInit);
        }
        // Lets a later call succeed; it does nothing if a start is already under way.
        MobileAdsInit();
        return;
    }
    // Stored before the ad is shown, since DeliverInterstitial looks the callback up here when the
    // close arrives.
    m_ADInterstitialCallBack = callBack;
    if (InterstitialAdLoaded()) {
        Log(Name(InterstitialAdEvent::Interstitial_Show));
        ShowInterstitialAd_Native();
    } else if (callBack) {
        callBack(InterstitialAdCallBack::OnNotLoaded);
    }
}

void AdMgr::ShowInterstitialAd_Native() {
    if (InterstitialAdLoaded()) {
        AdBus::Raise(AdBus::AdShow, std::any(true));
        m_InterstitialAd->Show();
    }
}

// Runs wholly on the network's thread, so the fields it writes are atomics. It queues no result:
// the caller's callback is not told of a failed load, and the armed timer tries again.
void AdMgr::InterstitialOnAdFailedToLoad(const engine::LoadAdError& error) {
    m_InterstitialAdLoad = AdLoadState::NoLoad;
    if (!m_RemoveAds_) {
        m_StartUpInterLoadByCD = true;
    }
    // A successful load does not reset the count, so from the second failure on the regular
    // cool-down stays in force.
    if (++m_InterstitialLoadFialTimes >= 2) {
        m_CurInterstitialAdCd = m_InterstitialLoadAdCd.load();
    }
    Log(Name(InterstitialAdEvent::Interstitial_FailedToLoad) + error.GetMessage());
}

// Marks the ad as not loaded at once and leaves the rest to the main thread, because the timer and
// the load flag are plain fields that Update also uses.
void AdMgr::InterstitialOnAdClosed() {
    Log(Name(InterstitialAdEvent::Interstitial_Closed));
    m_InterstitialAdLoad = AdLoadState::NoLoad;
    OnMainThread([](AdMgr& self) {
        // Game time as of the latest Update, not the exact moment of the close.
        self.m_LastClosedInterstitialAdTime = self.GameTime();
        self.m_LastCloseAdTime = self.GameTime();
        self.EnqueueInterstitialCallBack(InterstitialAdCallBack::OnAdClosed);
        if (!self.m_RemoveAds_) {
            // Leaves one second to run: with a cool-down of 30 the timer starts at 29 and fires
            // once it passes 30.
            self.m_InterLoadTimer = self.m_CurInterstitialAdCd - 1;
            self.m_StartUpInterLoadByCD = true;
        }
        AdBus::Raise(AdBus::ClosedInsetAd);
        self.m_LoadInters = true;
    });
}

void AdMgr::InterstitialOnAdFailedToShow(const engine::AdError& error) {
    // Leaves the Loaded state, in which LoadInterstitialAd would refuse to load again.
    m_InterstitialAdLoad = AdLoadState::NoLoad;
    Log(Name(InterstitialAdEvent::Interstitial_FailedToShow) + error.GetMessage());
    OnMainThread([](AdMgr& self) {
        self.EnqueueInterstitialCallBack(InterstitialAdCallBack::FailedToShow);
    });
}

}  // namespace SDK::Ad
