#pragma once
// The two Java objects through which toasts and vibrations reach the app's tool class: the
// current activity and an instance of the tool class, requested once. Each Owner has fields of
// its own.

#include "platform/java.h"

template <class Owner>
class JavaToolObjects {
  public:
    // The two objects below have been requested.
    static inline bool s_Init = false;
    static inline engine::JavaObject s_ActivityJavaObject;
    static inline engine::JavaObject s_ToolJavaObject;

  protected:
    static void InitJavaObject() {
        if (s_Init) {
            return;
        }
        // Set first, so that a failure below is not retried.
        s_Init = true;
        s_ActivityJavaObject = engine::CurrentActivity();
        s_ToolJavaObject = engine::JavaObject(engine::java::kAppTool);
    }
};
