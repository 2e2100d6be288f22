/*
 * Creates scene objects, finds them by name or path, attaches components and spreads active state
 * and scene membership down the hierarchy. Parents own their children and scenes own their roots,
 * while callers get refs. A change of active state first updates the object's own flags, then runs
 * the engine's lifecycle calls for its behaviours, and only then moves on to the children.
 */
#include "platform/scene/game_object.h"

#include <stdexcept>

#include "platform/engine.h"
#include "platform/scene/scene.h"

namespace engine {

GameObject::GameObject(Engine& engine, Scene& scene, std::string name, TransformKind kind)
    : Object(std::move(name)), engine_(&engine), scene_(&scene) {
    components_.reserve(2);  // the transform and, most often, one more
    std::unique_ptr<Transform> transform;
    if (kind == TransformKind::Rect) {
        transform = std::make_unique<RectTransform>();
    } else {
        transform = std::make_unique<Transform>();
    }
    transform->gameObject_ = this;
    transform_ = transform.get();
    components_.push_back(std::move(transform));
}

GameObject::~GameObject() = default;

Ref<GameObject> GameObject::Create(std::string name, Transform* parent, TransformKind kind) {
    // A parent whose destruction has begun can still read as alive, so both states are checked.
    if (parent != nullptr && (parent->gameObject().destroying_ || !parent->alive())) {
        throw MissingReferenceError("Cannot create '" + name + "' under the destroyed object '" +
                                    parent->gameObject().name() + "'");
    }
    Engine& engine = parent != nullptr ? parent->engine() : Engine::Running();
    engine.RequireMainThread("GameObject::Create");
    Scene& scene = parent != nullptr ? parent->gameObject().scene() : engine.activeScene();
    std::unique_ptr<GameObject> object(new GameObject(engine, scene, std::move(name), kind));
    // Taken before the owning pointer moves into the parent's or scene's list, which leaves object
    // empty.
    GameObject& created = *object;
    if (parent != nullptr) {
        created.parent_ = &parent->gameObject();
        // Copying the flag is enough here: the new object has only its transform, so no behaviour
        // needs a lifecycle call.
        created.activeInHierarchy_ = created.parent_->activeInHierarchy_;
        created.parent_->children_.Add(std::move(object));
    } else {
        scene.roots_.Add(std::move(object));
    }
    return Ref<GameObject>(&created);
}

Ref<GameObject> GameObject::Find(std::string_view nameOrPath) {
    const bool isPath = nameOrPath.find('/') != std::string_view::npos;
    Ref<GameObject> found;
    Engine& engine = Engine::Running();
    engine.RequireMainThread("GameObject::Find");
    engine.ForEachRoot([&](const GameObject& root) {
        if (isPath) {
            // "A/B/C" looks for a root named "A" and passes "B/C" to its transform. If that root
            // lacks the path, the search goes on to the next root, which may share the name.
            const std::size_t slash = nameOrPath.find('/');
            if (root.name() == nameOrPath.substr(0, slash) && root.activeInHierarchy()) {
                Transform* target = root.transform().Find(nameOrPath.substr(slash + 1));
                if (target != nullptr && target->gameObject().activeInHierarchy()) {
                    found = Ref<GameObject>(&target->gameObject());
                }
            }
            return !found;
        }
        root.VisitHierarchy(false, [&](const GameObject& object) {
            if (object.name() == nameOrPath) {
                found = Ref<GameObject>(const_cast<GameObject*>(&object));
            }
            return !found;
        });
        return !found;
    });
    return found;
}

void GameObject::SetActive(bool active) {
    engine_->RequireMainThread("GameObject::SetActive");
    // An object being destroyed keeps its flag, so it cannot be switched back on.
    if (activeSelf_ == active || destroying_) {
        return;
    }
    activeSelf_ = active;
    UpdateActiveInHierarchy();
}

Ref<Component> GameObject::AddComponent(std::unique_ptr<Component> component) {
    if (!component) {
        throw std::invalid_argument("AddComponent on '" + name() + "' was given no component");
    }
    Component& added = *component;
    Attach(std::move(component));
    return Ref<Component>(&added);
}

void GameObject::Attach(std::unique_ptr<Component> component) {
    engine_->RequireMainThread("AddComponent");
    if (destroying_ || !alive()) {
        throw MissingReferenceError("Cannot add a component to the destroyed object '" + name() +
                                    "'");
    }
    // An object has one transform, so a new one takes the old one's place instead of being
    // appended.
    if (dynamic_cast<Transform*>(component.get()) != nullptr) {
        ReplaceTransform(std::move(component));
        return;
    }
    component->gameObject_ = this;
    Component& added = *component;
    components_.push_back(std::move(component));
    engine_->OnComponentAttached(added);
}

void GameObject::ReplaceTransform(std::unique_ptr<Component> replacement) {
    auto* transform = static_cast<Transform*>(replacement.get());
    // Compares exact types, so a RectTransform may replace a plain Transform, but a second one of
    // the same type is refused.
    if (typeid(*transform) == typeid(*transform_)) {
        throw std::logic_error("'" + name() + "' already has a " + transform->typeName());
    }
    transform->gameObject_ = this;
    transform->CopyPlacementFrom(*transform_);
    // The constructor puts the transform first, so the front slot is the one to swap. The old
    // transform goes to the engine only after transform_ points at the new one, so the object is
    // never without a valid transform.
    std::unique_ptr<Component> old = std::move(components_.front());
    components_.front() = std::move(replacement);
    transform_ = transform;
    engine_->Bury(std::move(old));
}

void GameObject::UpdateActiveInHierarchy() {
    const bool parentActive = parent_ == nullptr || parent_->activeInHierarchy_;
    const bool nowActive = activeSelf_ && parentActive && !destroying_;
    // Stopping here also spares the subtree. When a parent is switched on, a child with
    // activeSelf_ false stays inactive, and nothing below it changes.
    if (nowActive == activeInHierarchy_) {
        return;
    }
    // Flags change for all of this object's behaviours before the first lifecycle call, so none of
    // them sees a sibling in the old state.
    SetActiveInHierarchy(nowActive);
    // Lifecycle calls may add, remove or move components and children. Work from lists taken
    // now: what is removed stays in memory until the frame ends and reads as destroyed, and what
    // is added has already followed this object's new state.
    std::vector<Behaviour*> behaviours;
    for (const auto& component : components_) {
        if (auto* behaviour = dynamic_cast<Behaviour*>(component.get())) {
            behaviours.push_back(behaviour);
        }
    }
    for (Behaviour* behaviour : behaviours) {
        // An earlier behaviour's call may have destroyed this one.
        if (!behaviour->alive()) {
            continue;
        }
        if (nowActive) {
            engine_->ActivateBehaviour(*behaviour);
        } else {
            engine_->DeactivateBehaviour(*behaviour);
            // Stopping routines after deactivation also ends those started while it ran.
            engine_->StopRoutinesOf(*behaviour);
        }
    }
    for (GameObject* child : children_.Snapshot()) {
        // A lifecycle call may have destroyed the child or moved it to another parent, whose state
        // it must then follow.
        if (child->alive() && child->parent_ == this) {
            child->UpdateActiveInHierarchy();
        }
    }
}

void GameObject::SetActiveInHierarchy(bool active) {
    activeInHierarchy_ = active;
    for (const auto& component : components_) {
        if (auto* behaviour = dynamic_cast<Behaviour*>(component.get())) {
            // The copy must be current before RefreshUpdates is called for the behaviour.
            behaviour->objectActive_ = active;
            engine_->RefreshUpdates(*behaviour);
        }
    }
}

void GameObject::SetScene(Scene& scene) {
    scene_ = &scene;
    // The whole subtree must follow, since Create takes a new child's scene from its parent.
    // Returning true keeps the walk going.
    children_.ForEach([&](GameObject& child) {
        child.SetScene(scene);
        return true;
    });
}

}  // namespace engine
