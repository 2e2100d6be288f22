#pragma once
// Components attach to scene objects; script components derive from Behaviour.

#include <cstddef>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "platform/routine.h"
#include "platform/scene/object.h"

namespace engine {

class Engine;
class GameObject;
class Transform;

class Component : public Object {
  public:
    GameObject& gameObject() const { return *gameObject_; }
    Transform& transform() const;
    Engine& engine() const;

    template <class T>
    Ref<T> GetComponent() const;

    // The name the type registry knows this type by, else its C++ name.
    std::string typeName() const;

  protected:
    Component() = default;

  private:
    friend class GameObject;
    friend class Engine;
    GameObject* gameObject_ = nullptr;
};

// A script component: lifecycle calls from the engine, an on/off flag and frame routines.
class Behaviour : public Component {
  public:
    bool enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    // Enabled and on an object that is active in the hierarchy.
    bool isActiveAndEnabled() const;

    Coroutine StartCoroutine(Routine routine);
    void StopCoroutine(const Coroutine& routine);
    void StopAllCoroutines();

  protected:
    // At creation when the object is active in the hierarchy, otherwise at first activation.
    virtual void Awake() {}
    virtual void OnEnable() {}
    // Before the first Update, in the frame after creation.
    virtual void Start() {}
    virtual void Update() {}
    virtual void OnDisable() {}
    // Only for behaviours whose Awake has run.
    virtual void OnDestroy() {}
    virtual void OnApplicationFocus(bool /*hasFocus*/) {}
    virtual void OnApplicationPause(bool /*paused*/) {}

  private:
    friend class Engine;
    friend class GameObject;
    static constexpr std::size_t kNoSlot = std::numeric_limits<std::size_t>::max();

    bool enabled_ = true;
    bool awoken_ = false;
    bool enableDelivered_ = false;  // OnEnable has run with no OnDisable since
    bool started_ = false;
    bool destroyDelivered_ = false;  // OnDestroy has run or is running
    bool startQueued_ = false;
    // A copy of the object's activeInHierarchy, so the frame's walk reads only the behaviour.
    bool objectActive_ = false;
    std::size_t updateSlot_ = kNoSlot;
    // Routines this behaviour started, so stopping them never scans other behaviours' routines.
    std::vector<std::shared_ptr<RoutineState>, PoolAllocator<std::shared_ptr<RoutineState>>>
        routines_;
    std::size_t routinesPruneAt_ = 8;
};

}  // namespace engine
