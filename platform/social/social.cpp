/*
 * Simulates the SDK with one shared state behind a mutex and one job thread. Init counts the call
 * at once, but a job on that thread settles the outcome and then calls the completion, so a test
 * waits for idle before it reads the result.
 */
#include "platform/social.h"

#include <mutex>
#include <utility>

#include "platform/service/service_thread.h"

namespace engine {
namespace {

struct Sdk {
    std::mutex mutex;
    bool initialized = false;
    bool initFails = false;
    int initCalls = 0;
    // Last, so that it finishes its jobs while the rest is still there.
    ServiceThread thread;
};

Sdk& sdk() {
    static Sdk instance;
    return instance;
}

}  // namespace

void SocialSdk::Init(std::function<void()> onInitComplete) {
    Sdk& s = sdk();
    {
        std::lock_guard lock(s.mutex);
        ++s.initCalls;
    }
    s.thread.Run([onInitComplete = std::move(onInitComplete)] {
        {
            std::lock_guard lock(sdk().mutex);
            // The failure switch is read when the job runs. A failed attempt never undoes an
            // earlier success.
            sdk().initialized = sdk().initialized || !sdk().initFails;
        }
        // The lock is released by now, so the callback can call IsInitialized without deadlock.
        if (onInitComplete) {
            onInitComplete();
        }
    });
}

bool SocialSdk::IsInitialized() {
    std::lock_guard lock(sdk().mutex);
    return sdk().initialized;
}

void SocialSdkTestControl::Reset() {
    Sdk& s = sdk();
    // Queued jobs take the mutex, so wait before locking it.
    s.thread.WaitIdle();
    std::lock_guard lock(s.mutex);
    s.initialized = false;
    s.initFails = false;
    s.initCalls = 0;
}

void SocialSdkTestControl::SetInitFails(bool fails) {
    std::lock_guard lock(sdk().mutex);
    sdk().initFails = fails;
}

void SocialSdkTestControl::WaitIdle() {
    sdk().thread.WaitIdle();
}

int SocialSdkTestControl::initCalls() {
    std::lock_guard lock(sdk().mutex);
    return sdk().initCalls;
}

std::thread::id SocialSdkTestControl::sdkThread() {
    return sdk().thread.id();
}

}  // namespace engine
