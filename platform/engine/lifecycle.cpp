// Creation, activation and destruction of objects and components.

#include <algorithm>
#include <stdexcept>

#include "platform/engine.h"
#include "platform/engine/invoke.h"

namespace engine {

// Gives a behaviour its slot in the update list and wakes it if its object is active. Components
// that are not behaviours need neither.
void Engine::OnComponentAttached(Component& component) {
    auto* behaviour = dynamic_cast<Behaviour*>(&component);
    if (behaviour == nullptr) {
        return;
    }
    behaviour->objectActive_ = behaviour->gameObject_->activeInHierarchy_;
    // Read before the push, so it is the index the new entry gets. The entry starts with updates
    // off, until Start has run.
    behaviour->updateSlot_ = updateList_.size();
    updateList_.push_back({behaviour, false});
    ActivateBehaviour(*behaviour);
}

// Caches the three conditions as one flag, so the update loop needn't look into each behaviour. It
// must be called whenever one of them changes. A behaviour already taken off the list has no slot
// and is skipped.
void Engine::RefreshUpdates(const Behaviour& behaviour) {
    if (behaviour.updateSlot_ != Behaviour::kNoSlot) {
        updateList_[behaviour.updateSlot_].updates =
            behaviour.started_ && behaviour.enabled_ && behaviour.objectActive_;
    }
}

// Delivers Awake once, then OnEnable, and queues Start. Repeated calls are harmless, as each step
// is guarded by its own flag.
void Engine::ActivateBehaviour(Behaviour& behaviour) {
    GameObject& object = behaviour.gameObject();
    if (!object.activeInHierarchy_ || object.destroying_ || !behaviour.alive()) {
        return;
    }
    if (!behaviour.awoken_) {
        // Set before the call, so an Awake that switches its object off and on again does not
        // receive a second Awake.
        behaviour.awoken_ = true;
        Invoke(behaviour, "Awake", [&] { behaviour.Awake(); });
    }
    // Awake may have switched the object or the behaviour off.
    if (!behaviour.enabled_ || behaviour.enableDelivered_ || !object.activeInHierarchy_ ||
        !behaviour.alive()) {
        return;
    }
    // Pairs OnEnable with OnDisable: DeactivateBehaviour delivers only when this is set and clears
    // it, so neither comes twice in a row.
    behaviour.enableDelivered_ = true;
    Invoke(behaviour, "OnEnable", [&] { behaviour.OnEnable(); });
    // Only the first enabling queues a Start. If the behaviour is off when its turn comes,
    // RunStarts clears startQueued_ and the next enabling queues it again.
    if (!behaviour.started_ && !behaviour.startQueued_) {
        behaviour.startQueued_ = true;
        pendingStarts_.emplace_back(&behaviour);
    }
}

void Engine::DeactivateBehaviour(Behaviour& behaviour) {
    if (!behaviour.enableDelivered_) {
        return;
    }
    behaviour.enableDelivered_ = false;
    Invoke(behaviour, "OnDisable", [&] { behaviour.OnDisable(); });
}

namespace {

// Rejected when asked, not at the frame's end, so the rest of the frame's destruction goes on.
void RejectTransform(const Object& object) {
    const auto* component = dynamic_cast<const Component*>(&object);
    if (component != nullptr && component->alive() &&
        component == &component->gameObject().transform()) {
        throw std::logic_error("The transform of '" + component->gameObject().name() +
                               "' cannot be destroyed; destroy the object");
    }
}

}  // namespace

// Only marks and queues; the object stays alive until the frame's end, though updates and starts
// skip it from now on. Asking twice queues two entries, and the later one finds the object gone.
void Engine::Destroy(Object& object) {
    RequireMainThread("Destroy");
    RejectTransform(object);
    object.destroyRequested_ = true;
    pendingDestroy_.emplace_back(&object);
}

bool Engine::DestroyRequested(const Behaviour& behaviour) const {
    if (pendingDestroy_.empty()) {
        return false;  // nothing waits for the end of the frame
    }
    if (behaviour.destroyRequested_) {
        return true;
    }
    // The mark sits only on the object that was named, so the ancestors are searched too:
    // destroying a grandparent also silences behaviours two levels below.
    for (const GameObject* object = &behaviour.gameObject(); object != nullptr;
         object = object->parent_) {
        if (object->destroyRequested_) {
            return true;
        }
    }
    return false;
}

// Once: an OnDestroy that destroys an ancestor reaches this behaviour again through it.
void Engine::DeliverOnDestroy(Behaviour& behaviour) {
    // A behaviour that was never active has had no Awake and gets no OnDestroy either.
    if (behaviour.awoken_ && !behaviour.destroyDelivered_ && behaviour.alive()) {
        behaviour.destroyDelivered_ = true;
        Invoke(behaviour, "OnDestroy", [&] { behaviour.OnDestroy(); });
    }
}

// Callbacks run and the object is dead on return, but its memory stays until the buried objects
// are freed. A dead object is ignored.
void Engine::DestroyImmediate(Object& object) {
    RequireMainThread("DestroyImmediate");
    if (!object.alive()) {
        return;
    }
    if (auto* gameObject = dynamic_cast<GameObject*>(&object)) {
        DestroyGameObjectNow(*gameObject);
    } else if (auto* component = dynamic_cast<Component*>(&object)) {
        DestroyComponentNow(*component);
    }
}

namespace {

template <class Visit>
void VisitAll(GameObject& object, Visit&& visit) {
    object.VisitHierarchy(true, [&](const GameObject& each) {
        // The hierarchy walk hands out const references. The cast is sound because the root came
        // in as non-const, and returning true keeps the walk going.
        visit(const_cast<GameObject&>(each));
        return true;
    });
}

}  // namespace

void Engine::DestroyGameObjectNow(GameObject& object) {
    // Stops the recursion when a callback destroys the object that is already being torn down.
    if (object.destroying_ || !object.alive()) {
        return;
    }
    // Marked throughout before any callback: ActivateBehaviour then refuses to wake anything here,
    // and DestroyComponentNow leaves the components where they are while they are being walked.
    VisitAll(object, [](GameObject& each) { each.destroying_ = true; });

    // OnDisable over the whole hierarchy, then OnDestroy, as when an app quits.
    VisitAll(object, [this](GameObject& each) {
        // By index, with the size read anew, because a callback may add components and move the
        // vector.
        for (std::size_t i = 0; i < each.components_.size(); ++i) {
            if (auto* behaviour = dynamic_cast<Behaviour*>(each.components_[i].get())) {
                DeactivateBehaviour(*behaviour);
                StopRoutinesOf(*behaviour);
            }
        }
    });
    VisitAll(object, [this](GameObject& each) {
        for (std::size_t i = 0; i < each.components_.size(); ++i) {
            if (auto* behaviour = dynamic_cast<Behaviour*>(each.components_[i].get())) {
                DeliverOnDestroy(*behaviour);
            }
        }
    });
    // Everything still in the hierarchy, including what OnDestroy added, dies now.
    VisitAll(object, [this](GameObject& each) {
        // Set again for objects that joined the hierarchy during the callbacks, after the first
        // marking.
        each.destroying_ = true;
        each.SetActiveInHierarchy(false);
        for (auto& component : each.components_) {
            if (auto* behaviour = dynamic_cast<Behaviour*>(component.get())) {
                // Catches the routines that an OnDestroy started after the earlier stop.
                StopRoutinesOf(*behaviour);
                if (behaviour->updateSlot_ != Behaviour::kNoSlot) {
                    // The slot is blanked, not erased: an erase would shift the entries behind it,
                    // breaking both their stored indices and any loop now running over the list.
                    updateList_[behaviour->updateSlot_] = {nullptr, false};
                    behaviour->updateSlot_ = Behaviour::kNoSlot;
                    updateListHasHoles_ = true;
                }
            }
            component->MarkDestroyed();
        }
        each.MarkDestroyed();
    });

    // An object is owned by its parent, or by its scene when it has none. This is looked up after
    // the callbacks, which may have moved it.
    auto& siblings = object.parent_ != nullptr ? object.parent_->children_ : object.scene_->roots_;
    if (std::unique_ptr<GameObject> owned = siblings.Take(object)) {
        Bury(std::move(owned));
    }
}

// Takes one behaviour through OnDisable and OnDestroy while its object lives on, then removes the
// component from the object's list.
void Engine::DestroyComponentNow(Component& component) {
    RejectTransform(component);
    GameObject& object = component.gameObject();
    if (object.destroying_) {
        return;  // it goes with its object, in the object's order
    }
    if (auto* behaviour = dynamic_cast<Behaviour*>(&component)) {
        DeactivateBehaviour(*behaviour);
        StopRoutinesOf(*behaviour);
        DeliverOnDestroy(*behaviour);
        StopRoutinesOf(*behaviour);  // and whatever OnDestroy started
        if (behaviour->updateSlot_ != Behaviour::kNoSlot) {
            updateList_[behaviour->updateSlot_] = {nullptr, false};
            behaviour->updateSlot_ = Behaviour::kNoSlot;
            updateListHasHoles_ = true;
        }
    }
    component.MarkDestroyed();
    auto& components = object.components_;
    // Searched only now, since the callbacks above may have changed the list and any earlier
    // position would be stale.
    auto found = std::find_if(components.begin(), components.end(),
                              [&](const auto& c) { return c.get() == &component; });
    if (found != components.end()) {
        // Ownership is moved out before the erase, which would otherwise free the component while
        // one of its own calls may be on the stack.
        std::unique_ptr<Component> owned = std::move(*found);
        components.erase(found);
        Bury(std::move(owned));
    }
}

// Freed at the end of the frame, so a behaviour may destroy itself inside its own call.
void Engine::Bury(std::unique_ptr<GameObject> object) {
    buriedObjects_.push_back(std::move(object));
}

void Engine::Bury(std::unique_ptr<Component> component) {
    component->MarkDestroyed();
    buriedComponents_.push_back(std::move(component));
}

}  // namespace engine
