// The module's entry point: the runtime calls it once the module is loaded, and every component
// type the game's templates name is registered here.
#include <string>
#include <type_traits>

#include "GameLogin.h"
#include "platform/hotupdate.h"
#include "platform/template.h"

extern "C" void RfHotUpdateModuleEntry(engine::TypeRegistry& registry) {
    registry.Register<GameLogin>(std::string(GameLogin::kTypeName))
        .Field("serverAway", &GameLogin::serverAway);
}
static_assert(std::is_same_v<decltype(&RfHotUpdateModuleEntry), engine::hotupdate::ModuleEntry>);
