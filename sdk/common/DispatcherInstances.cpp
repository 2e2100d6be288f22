// The SDK layer's buses keep their one instance in the framework library, where the app and the
// game's module both find it (see framework/core/DispatcherInstances.cpp).
#include <any>

#include "framework/core/EventKey.h"
#include "sdk/common/SDKEventDispatcher.h"
#include "sdk/common/SocketDispatcher.h"

template class EventBusBase<SDK::Common::SDKEventDispatcher, std::any, EventKey>;
template class Singleton<SDK::Common::SocketDispatcher>;
