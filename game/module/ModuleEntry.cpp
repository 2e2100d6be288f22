// The module's entry point: the runtime calls it once the module is loaded, and every component
// type the game's templates name is registered here.
#include <string>
#include <type_traits>

#include "GameHome.h"
#include "GameLogin.h"
#include "HomePanel.h"
#include "platform/hotupdate.h"
#include "platform/template.h"

extern "C" void RfHotUpdateModuleEntry(engine::TypeRegistry& registry) {
    registry.Register<GameLogin>(std::string(GameLogin::kTypeName))
        .Field("serverAway", &GameLogin::serverAway);
    registry.Register<GameHome>(std::string(GameHome::kTypeName));
    auto homePanel = registry.Register<HomePanel>(std::string(HomePanel::kTypeName));
    UIPanelBase::RegisterPanelFields(homePanel)
        .Field("txtTitle", &HomePanel::txtTitle)
        .Field("txtTable", &HomePanel::txtTable)
        .Field("txtCoins", &HomePanel::txtCoins)
        .Field("btnWatchAd", &HomePanel::btnWatchAd);
}
static_assert(std::is_same_v<decltype(&RfHotUpdateModuleEntry), engine::hotupdate::ModuleEntry>);
