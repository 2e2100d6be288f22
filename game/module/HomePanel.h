#pragma once
// The main scene's panel: a title naming the content this module was built for, a line read
// from the game's data table, the player's coins and a button that shows a rewarded ad for more.

#include <any>
#include <cstdint>
#include <string>
#include <string_view>

#include "framework/ui/UIPanelBase.h"
#include "platform/template.h"
#include "platform/ui.h"
#include "sdk/ad/AdTypes.h"

class HomePanel : public UIPanelBase {
  public:
    static constexpr std::string_view kTypeName = "HomePanel";
    // Coins granted for a rewarded ad watched to its reward.
    static constexpr std::int64_t kAdReward = 50;

    static void RegisterFields(engine::ComponentTypeBuilder<HomePanel>& type) {
        RegisterPanelFields(type)
            .Field("txtTitle", &HomePanel::txtTitle)
            .Field("txtTable", &HomePanel::txtTable)
            .Field("txtCoins", &HomePanel::txtCoins)
            .Field("btnWatchAd", &HomePanel::btnWatchAd);
    }

    std::string UIPanelName() const override { return std::string(kTypeName); }
    void RegisterEvent() override {}
    void RemoveEvent() override {}
    // obj is the line from the data table, a std::string.
    void Show(const std::any& obj) override;
    void OnPhoneClickBack() override {}

    std::int64_t coins() const { return coins_; }
    // Adds amount to the coins and shows the new total.
    void GrantCoins(std::int64_t amount);
    // What a rewarded ad asked for by the button reported: only a close with the reward earned
    // grants the coins.
    void OnRewardedAd(SDK::Ad::RewardAdCallBack result, bool reward);

    // Set by the template.
    engine::Ref<engine::Text> txtTitle;
    engine::Ref<engine::Text> txtTable;
    engine::Ref<engine::Text> txtCoins;
    engine::Ref<engine::Button> btnWatchAd;

  protected:
    void OnAwake() override {}
    void OnStart() override {}
    void OnBeforOnDestroy() override {}
    void RegisterBtnClick() override;

  private:
    void WatchAd();
    void ShowCoins();

    std::int64_t coins_ = 0;
};
