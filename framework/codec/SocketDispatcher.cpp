// The bus's one instance lives in the framework library, where the app and the game's module
// both find it (see framework/core/DispatcherInstances.cpp).
#include "framework/codec/SocketDispatcher.h"

template class Singleton<SocketDispatcher>;
