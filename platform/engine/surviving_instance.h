#pragma once
// The one instance of an engine service component in the current engine: found, or made on a
// surviving root object of the given name.

#include "platform/engine.h"

namespace engine {

template <class T>
T& SurvivingInstance(const char* objectName) {
    Engine& engine = Engine::Current();
    static Ref<T> cached;  // a cache only: it reads as absent once its engine is gone
    if (cached && &cached->engine() == &engine) {
        return *cached;
    }
    cached = engine.FindObjectOfType<T>();
    if (!cached) {
        Ref<GameObject> object = GameObject::Create(objectName);
        engine.DontDestroyOnLoad(*object);
        cached = object->AddComponent<T>();
    }
    return *cached;
}

}  // namespace engine
