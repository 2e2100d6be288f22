// Each bus keeps its one instance in the framework library. A bus the library itself never
// reaches would otherwise have one instance in the app and another in the game's module, and
// the events of one would never reach the handlers of the other.
#include <any>
#include <string>

#include "framework/core/BattleDispatcher.h"
#include "framework/core/CommonDispatcher.h"
#include "framework/core/EventKey.h"
#include "framework/core/NetHttpEventDispatcher.h"
#include "framework/core/UIDispatcher.h"

template class EventBusBase<UIDispatcher, std::any, std::string>;
template class EventBusBase<CommonDispatcher, std::any, std::string>;
template class EventBusBase<BattleDispatcher, std::any, std::string>;
template class EventBusBase<NetHttpEventDispatcher, std::any, EventKey>;
