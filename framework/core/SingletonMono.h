#pragma once
// The base of managers that are script components, reached through Instance(). It also fixes
// their lifecycle: whether their scene object survives scene changes, and the OnAwake and
// BeforOnDestroy hooks every manager implements.

#include "framework/core/FindOrCreateComponent.h"
#include "platform/engine.h"

namespace singleton_detail {

// Whether an app run is going on, for the SDK layer's copy that creates nothing outside one.
inline bool AppIsRunning() {
    return engine::Engine::TryCurrent() != nullptr;
}

// The shared body of both copies of the scene singleton.
template <class T, bool CreateOnlyWhileRunning>
class SceneSingleton : public engine::Behaviour {
  public:
    // The registered component of T, found or created on the first read and again whenever the
    // registered one has been destroyed.
    static engine::Ref<T> Instance() {
        if (!instance) {
            if (CreateOnlyWhileRunning && !AppIsRunning()) {
                return instance;
            }
            instance = FindOrCreateComponent<T>();
        }
        return instance;
    }

    // True if the manager's scene object must survive scene changes.
    virtual bool DontDestory() const = 0;

  protected:
    SceneSingleton() = default;

    virtual void OnAwake() = 0;
    virtual void BeforOnDestroy() = 0;

    void Awake() final {
        // A second live manager is tolerated silently: it keeps running, unregistered.
        if (!instance) {
            instance = engine::Ref<T>(static_cast<T*>(this));
        }
        if (DontDestory()) {
            engine::DontDestroyOnLoad(transform().root().gameObject());
        }
        OnAwake();
    }

    void OnDestroy() final { BeforOnDestroy(); }

    // Makes this component the registered one in place of the one registered before.
    void BecomeInstance() { instance = engine::Ref<T>(static_cast<T*>(this)); }

  private:
    static inline engine::Ref<T> instance;
};

}  // namespace singleton_detail

template <class T>
class SingletonMono : public singleton_detail::SceneSingleton<T, false> {
  protected:
    SingletonMono() = default;
};
