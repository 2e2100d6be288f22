// The module's entry point: the runtime calls it once the module is loaded, and every component
// type the game's templates name is registered here.
#include <type_traits>

#include "GameHome.h"
#include "GameLogin.h"
#include "HomePanel.h"
#include "platform/hotupdate.h"
#include "platform/template.h"

extern "C" void RfHotUpdateModuleEntry(engine::TypeRegistry& registry) {
    engine::RegisterComponentTypes<GameLogin, GameHome, HomePanel>(registry);
}
static_assert(std::is_same_v<decltype(&RfHotUpdateModuleEntry), engine::hotupdate::ModuleEntry>);
