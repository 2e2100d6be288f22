// The module's entry point: the hot-update runtime calls it once the module is loaded, and every
// component type the shop's templates name is registered here, each with the fields it declares.
#include <type_traits>

#include "SaleCountdown.h"
#include "ShopPanel.h"
#include "platform/hotupdate.h"
#include "platform/template.h"

extern "C" void RfHotUpdateModuleEntry(engine::TypeRegistry& registry) {
    engine::RegisterComponentTypes<SaleCountdown, ShopPanel>(registry);
}
static_assert(std::is_same_v<decltype(&RfHotUpdateModuleEntry), engine::hotupdate::ModuleEntry>);
