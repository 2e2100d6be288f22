#pragma once
// HTTP events of the game code, keyed by any text, integer or object.

#include <any>

#include "framework/core/DispatcherBase.h"
#include "framework/core/EventKey.h"

class NetHttpEventDispatcher : public DispatcherBase<NetHttpEventDispatcher, std::any, EventKey> {};
