#pragma once
// The social SDK, as the system uses it: initialise with a completion notification, and ask
// whether it is initialised. A simulator stands behind it; the completion comes on a thread of
// its own.

#include <functional>
#include <thread>

namespace engine {

class SocialSdk {
  public:
    SocialSdk() = delete;

    // onInitComplete is called once, on the SDK's thread, after the attempt has ended.
    static void Init(std::function<void()> onInitComplete);
    static bool IsInitialized();
};

class SocialSdkTestControl {
  public:
    SocialSdkTestControl() = delete;

    // Not initialised, succeeding, nothing recorded; after the SDK's thread has finished.
    static void Reset();
    static void SetInitFails(bool fails);
    static void WaitIdle();
    // Init calls so far.
    static int initCalls();
    static std::thread::id sdkThread();
};

}  // namespace engine
