#pragma once
// The base of the framework's event buses: T is the bus class, P the argument, X the key.

#include "framework/core/EventBusBase.h"

template <class T, class P, class X>
class DispatcherBase : public EventBusBase<T, P, X> {
  public:
    // Equal when built from the same target and member function (or the same free function).
    using OnActionHandler = engine::Delegate<void(P)>;
};
