#pragma once
// The shop: one item of the shop table with its price, the player's coins as the wallet announces
// them on the common bus, a Buy button, and a notice that new stock arrives a while after the
// panel is shown.

#include <any>
#include <cstdint>
#include <string>
#include <string_view>

#include "framework/common/Decimal.h"
#include "framework/core/CommonDispatcher.h"
#include "framework/core/ScopedSubscription.h"
#include "framework/ui/UIPanelBase.h"
#include "platform/template.h"
#include "platform/ui.h"

class ShopPanel : public UIPanelBase {
  public:
    static constexpr std::string_view kTypeName = "ShopPanel";
    static void RegisterFields(engine::ComponentTypeBuilder<ShopPanel>& type) {
        RegisterPanelFields(type)
            .Field("txtItem", &ShopPanel::txtItem)
            .Field("txtPrice", &ShopPanel::txtPrice)
            .Field("txtCoins", &ShopPanel::txtCoins)
            .Field("txtNotice", &ShopPanel::txtNotice)
            .Field("btnBuy", &ShopPanel::btnBuy);
    }
    // On CommonDispatcher; the payload is the player's coins, a Decimal.
    static constexpr std::string_view CoinsChanged = "CoinsChanged";
    static constexpr float kRestockSeconds = 2;

    std::string UIPanelName() const override { return std::string(kTypeName); }
    void RegisterEvent() override;
    void RemoveEvent() override;
    // obj is the item's ID in the shop table, a std::int32_t.
    void Show(const std::any& obj) override;
    void OnPhoneClickBack() override { Close(); }

    // Set by the template.
    engine::Ref<engine::Text> txtItem;
    engine::Ref<engine::Text> txtPrice;
    engine::Ref<engine::Text> txtCoins;
    engine::Ref<engine::Text> txtNotice;
    engine::Ref<engine::Button> btnBuy;

  protected:
    void OnAwake() override {}
    void OnStart() override {}
    void OnBeforOnDestroy() override {}
    void RegisterBtnClick() override;

  private:
    void OnCoinsChanged(const std::any& coins);

    // Registered while the panel is shown; removes itself when reset or destroyed.
    ScopedSubscription m_CoinsChanged;
    Decimal m_Price;
    Decimal m_Coins;
    std::int32_t m_RestockTask = 0;
};
