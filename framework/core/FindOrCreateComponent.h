#pragma once

#include "framework/core/TypeName.h"
#include "platform/engine.h"

// The first T on an active object of the loaded scenes (or the surviving one), or else a new T
// on a new root object named after T's full type name.
template <class T>
engine::Ref<T> FindOrCreateComponent() {
    if (engine::Ref<T> found = engine::FindObjectOfType<T>()) {
        return found;
    }
    engine::Ref<engine::GameObject> host = engine::GameObject::Create(FullTypeName(typeid(T)));
    return host->GetOrAddComponent<T>();
}
