#pragma once
// The SDK layer's own socket bus, with handlers of its own.

#include "framework/codec/SocketDispatcherBase.h"
#include "sdk/common/Singleton.h"

namespace SDK::Common {

class SocketDispatcher : public ::SocketDispatcherBase<SocketDispatcher> {};

}  // namespace SDK::Common
