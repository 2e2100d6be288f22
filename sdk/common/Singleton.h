#pragma once
// The SDK layer's own copy of the singleton bases.

#include "framework/core/Singleton.h"
#include "framework/core/SingletonMono.h"

namespace SDK::Common {

template <class T>
using Singleton = ::Singleton<T>;

// Outside an app run Instance() finds or creates nothing and answers empty.
template <class T>
class SingletonMono : public singleton_detail::SceneSingleton<T, true> {
  protected:
    SingletonMono() = default;
};

}  // namespace SDK::Common
