// The module's entry point: the hot-update runtime calls it once the module is loaded, and every
// component type the shop's templates name is registered here.
#include <string>
#include <type_traits>

#include "SaleCountdown.h"
#include "ShopPanel.h"
#include "platform/hotupdate.h"
#include "platform/template.h"

extern "C" void RfHotUpdateModuleEntry(engine::TypeRegistry& registry) {
    registry.Register<SaleCountdown>(std::string(SaleCountdown::kTypeName))
        .Field("label", &SaleCountdown::label)
        .Field("seconds", &SaleCountdown::seconds);
    auto shopPanel = registry.Register<ShopPanel>(std::string(ShopPanel::kTypeName));
    UIPanelBase::RegisterPanelFields(shopPanel)
        .Field("txtItem", &ShopPanel::txtItem)
        .Field("txtPrice", &ShopPanel::txtPrice)
        .Field("txtCoins", &ShopPanel::txtCoins)
        .Field("txtNotice", &ShopPanel::txtNotice)
        .Field("btnBuy", &ShopPanel::btnBuy);
}
static_assert(std::is_same_v<decltype(&RfHotUpdateModuleEntry), engine::hotupdate::ModuleEntry>);
