/*
 * Fills the panel's texts and runs the rewarded-ad loop: a button tap requests an ad, its callback
 * reports the result, and an earned reward raises the coin total and redraws it. The total lives
 * only in this object and starts at 0. Widgets the template left unset are skipped.
 */
#include "HomePanel.h"

#include "GameContent.h"
#include "platform/log.h"
#include "sdk/SDKMgr.h"

namespace {

const char* ResultName(SDK::Ad::RewardAdCallBack result) {
    using SDK::Ad::RewardAdCallBack;
    // Without a default label, compilers can warn about an unhandled enumerator; the return after
    // the switch covers any other value.
    switch (result) {
        case RewardAdCallBack::NotInit:
            return "not started";
        case RewardAdCallBack::OnNoLoadedTimeOut:
            return "none loaded in time";
        case RewardAdCallBack::OnAdFailToLoad:
            return "failed to load";
        case RewardAdCallBack::OnAdClosed:
            return "closed";
        case RewardAdCallBack::OnAdFailedToShow:
            return "failed to show";
    }
    return "unknown";
}

}  // namespace

void HomePanel::Show(const std::any& obj) {
    if (txtTitle) {
        txtTitle->SetText(std::string(kGameContentTitle));
    }
    // The pointer form of any_cast yields null instead of throwing when obj is empty or holds
    // another type, even a const char*.
    if (const auto* line = std::any_cast<std::string>(&obj); line != nullptr && txtTable) {
        txtTable->SetText(*line);
    }
    ShowCoins();
}

void HomePanel::RegisterBtnClick() {
    if (btnWatchAd) {
        RegBtnClick(btnWatchAd, [this](engine::Transform&) { WatchAd(); });
    }
}

void HomePanel::WatchAd() {
    // The ad may end after this panel is gone.
    SDK::SDKMgr::ShowRewardedAd(
        [panel = engine::Ref<HomePanel>(this)](SDK::Ad::RewardAdCallBack result, bool reward) {
            if (panel) {
                panel->OnRewardedAd(result, reward);
            }
        });
}

void HomePanel::OnRewardedAd(SDK::Ad::RewardAdCallBack result, bool reward) {
    engine::Log::Info(std::string("[game] rewarded ad ") + ResultName(result) +
                      (reward ? ", reward earned" : ", no reward"));
    // Both conditions count: a close with the reward takes 0 coins to 50, while a close without it
    // leaves 0.
    if (result == SDK::Ad::RewardAdCallBack::OnAdClosed && reward) {
        GrantCoins(kAdReward);
    }
}

void HomePanel::GrantCoins(std::int64_t amount) {
    coins_ += amount;
    ShowCoins();
    engine::Log::Info("[game] reward granted: " + std::to_string(amount) + " coins, " +
                      std::to_string(coins_) + " in all");
}

void HomePanel::ShowCoins() {
    if (txtCoins) {
        txtCoins->SetText("Coins: " + std::to_string(coins_));
    }
}
