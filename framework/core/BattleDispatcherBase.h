#pragma once
// A dispatcher base whose registrations can all be dropped at once.

#include "framework/core/DispatcherBase.h"

template <class T, class P, class X>
class BattleDispatcherBase : public DispatcherBase<T, P, X> {
  public:
    // Drops every registration under every key; a dispatch already running goes on over the
    // handlers it has taken.
    void ClearAllListener() { this->dic.clear(); }
};
