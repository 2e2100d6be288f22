/*
 * Gives components access to their object, and behaviours their on/off switch and routines. The
 * work is forwarded to the engine reached through the owning object, so a component must be
 * attached before these calls.
 */
#include "platform/scene/component.h"

#include "platform/engine.h"
#include "platform/scene/game_object.h"

namespace engine {

Transform& Component::transform() const {
    return gameObject_->transform();
}

Engine& Component::engine() const {
    return gameObject_->engine();
}

std::string Component::typeName() const {
    return DescribeType(typeid(*this));
}

void Behaviour::SetEnabled(bool enabled) {
    if (enabled_ == enabled) {
        return;
    }
    // Set before the engine is called, so whatever it runs reads the new value. A destroyed
    // behaviour only records the flag.
    enabled_ = enabled;
    if (!alive()) {
        return;
    }
    engine().RefreshUpdates(*this);
    if (enabled) {
        engine().ActivateBehaviour(*this);
    } else {
        engine().DeactivateBehaviour(*this);
    }
}

bool Behaviour::isActiveAndEnabled() const {
    return enabled_ && gameObject().activeInHierarchy();
}

Coroutine Behaviour::StartCoroutine(Routine routine) {
    return engine().StartRoutine(*this, std::move(routine));
}

void Behaviour::StopCoroutine(const Coroutine& routine) {
    engine().StopRoutine(routine);
}

void Behaviour::StopAllCoroutines() {
    engine().StopRoutinesOf(*this);
}

}  // namespace engine
