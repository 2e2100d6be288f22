#pragma once
// The framework's copy of the Java-object set-up: the current activity and a tool-class object.

#include "framework/common/JavaToolObjects.h"

class GameTools : public JavaToolObjects<GameTools> {
  public:
    using JavaToolObjects::InitJavaObject;
};
