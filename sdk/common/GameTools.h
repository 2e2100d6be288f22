#pragma once
// The SDK layer's copy of the Java-object set-up, with fields of its own.

#include "framework/common/JavaToolObjects.h"

namespace SDK::Common {

class GameTools : public JavaToolObjects<GameTools> {
  public:
    using JavaToolObjects::InitJavaObject;
};

}  // namespace SDK::Common
