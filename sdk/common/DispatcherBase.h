#pragma once
// The SDK layer's own dispatcher base, on the same machinery as the framework's.

#include "framework/core/EventBusBase.h"

namespace SDK::Common {

template <class T, class P, class X>
class DispatcherBase : public ::EventBusBase<T, P, X> {
  public:
    // Equal when built from the same target and member function (or the same free function).
    using OnActionHandler = engine::Delegate<void(P)>;
};

}  // namespace SDK::Common
