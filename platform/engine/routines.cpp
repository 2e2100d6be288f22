// Frame routines: starting, resuming and stopping coroutines owned by behaviours.

#include <algorithm>

#include "platform/engine.h"
#include "platform/engine/invoke.h"

namespace engine {

// The record of one started routine, shared by the engine's list and the owner's, while Coroutine
// handles hold it weakly. The handle owns the coroutine frame until finished is set.
struct RoutineState {
    Routine::Handle handle;
    const Behaviour* owner = nullptr;
    LifetimeToken ownerLifetime;
    // True while the routine's code is on the stack. Its frame can't be destroyed then, so a stop
    // only sets stopRequested.
    bool running = false;
    bool finished = false;
    bool stopRequested = false;
};

// A routine suspended in a wait counts as running. An empty handle, or one whose record is gone,
// does not.
bool Coroutine::isRunning() const {
    auto state = state_.lock();
    return state && !state->finished;
}

void Routine::Awaiter::await_suspend(Handle handle) noexcept {
    // Stamps the wait with the frame in which it suspends, replacing the 0 that the
    // await_transform overloads put there.
    handle.promise().wait.frame = Engine::Current().clock().frameCount;
}

Routine::Awaiter Routine::promise_type::await_transform(NextFrame) {
    wait = {WaitCondition::Kind::NextFrame, 0, 0.0};
    return {};
}

Routine::Awaiter Routine::promise_type::await_transform(WaitForSeconds wait) {
    // The deadline is fixed when the wait begins. Awaiting 0.5 seconds at time 10.0 gives 10.5;
    // with frames of 0.2 the routine resumes at 10.6, the first time not below it.
    this->wait = {WaitCondition::Kind::GameTime, 0, Engine::Current().clock().time + wait.seconds};
    return {};
}

Routine::Awaiter Routine::promise_type::await_transform(WaitForSecondsRealtime wait) {
    // Measured on unscaled time, so it still comes due while the time scale is zero.
    this->wait = {WaitCondition::Kind::RealTime, 0,
                  Engine::Current().clock().unscaledTime + wait.seconds};
    return {};
}

Routine::Awaiter Routine::promise_type::await_transform(WaitUntil wait) {
    this->wait = {WaitCondition::Kind::Predicate, 0, std::move(wait.predicate)};
    return {};
}

Routine::Awaiter Routine::promise_type::await_transform(std::shared_ptr<AsyncOperation> operation) {
    wait = {WaitCondition::Kind::Operation, 0, std::move(operation)};
    return {};
}

Routine::Awaiter Routine::promise_type::await_transform(Coroutine routine) {
    // Held weakly: waiting for a routine does not keep its record alive, and IsReady takes an
    // expired one as ended.
    wait = {WaitCondition::Kind::Routine, 0, std::move(routine.state_)};
    return {};
}

Routine::Awaiter Routine::promise_type::await_transform(Routine&& nested) {
    // The nested routine is started as one of its own under the same owner, then awaited by its
    // handle. StartRoutine sets owner before the first resume, so it is valid here.
    Coroutine started = owner->StartCoroutine(std::move(nested));
    return await_transform(std::move(started));
}

// Runs the routine up to its first wait before returning, so a routine with no waits has already
// finished when the caller gets the handle.
Coroutine Engine::StartRoutine(Behaviour& owner, Routine routine) {
    Routine::Handle handle = routine.Release();
    if (!handle) {
        return {};
    }
    if (!owner.alive() || !owner.gameObject().activeInHierarchy()) {
        // Release has passed the frame to this function, so it must be destroyed here or it would
        // leak.
        handle.destroy();
        Log::Error("Coroutine couldn't be started because the game object '" +
                   owner.gameObject().name() + "' is inactive!");
        return {};
    }
    handle.promise().owner = &owner;
    auto state = std::allocate_shared<RoutineState>(PoolAllocator<RoutineState>());
    state->handle = handle;
    state->owner = &owner;
    state->ownerLifetime = owner.lifetime();
    routines_.push_back(state);
    auto& own = owner.routines_;
    if (own.size() >= owner.routinesPruneAt_) {
        // Ended routines leave the owner's list here, at a cost spread over the starts.
        std::erase_if(own, [](const auto& started) { return started->finished; });
        // The next pruning waits until the list has doubled: 20 routines left set the mark at 40,
        // and 3 set it at the minimum of 8.
        owner.routinesPruneAt_ = std::max<std::size_t>(8, own.size() * 2);
    }
    // Listed before the first resume, so a routine that destroys or stops its owner straight away
    // is found by StopRoutinesOf.
    own.push_back(state);
    Resume(*state);
    return Coroutine(state);
}

void Engine::Resume(RoutineState& state) {
    state.running = true;
    state.handle.resume();
    state.running = false;
    // The promise is still there even if the routine stopped itself, because Finish leaves the
    // frame alone while running is set.
    auto& promise = state.handle.promise();
    if (promise.error) {
        RunLogged([&] { return "Coroutine of " + DescribeType(typeid(*state.owner)); },
                  [&] { std::rethrow_exception(std::exchange(promise.error, nullptr)); });
        Finish(state);
        return;
    }
    if (state.handle.done() || state.stopRequested) {
        Finish(state);
    }
}

void Engine::Finish(RoutineState& state) {
    if (state.finished) {
        return;
    }
    if (state.running) {
        // Stopped from inside itself: the frame goes once the routine has suspended.
        state.stopRequested = true;
        return;
    }
    // Set before the destroy, because destructors of the routine's locals may stop it again and
    // would otherwise destroy the frame twice.
    state.finished = true;
    state.handle.destroy();
    state.handle = {};
}

void Engine::StopRoutine(const Coroutine& routine) {
    if (auto state = routine.state_.lock()) {
        Finish(*state);
    }
}

void Engine::StopRoutinesOf(Behaviour& owner) {
    // Taken first: stopping a routine destroys its frame, whose locals may start others, and
    // those stop too.
    while (!owner.routines_.empty()) {
        for (const auto& state : std::exchange(owner.routines_, {})) {
            Finish(*state);
        }
    }
}

bool Engine::IsReady(const WaitCondition& wait) const {
    // Every wait lasts into a later frame than the one it began in.
    if (clock_.frameCount <= wait.frame) {
        return false;
    }
    switch (wait.kind) {
        case WaitCondition::Kind::None:
        case WaitCondition::Kind::NextFrame:
            return true;
        case WaitCondition::Kind::GameTime:
            return clock_.time >= std::get<double>(wait.on);
        case WaitCondition::Kind::RealTime:
            return clock_.unscaledTime >= std::get<double>(wait.on);
        case WaitCondition::Kind::Predicate: {
            const auto& predicate = std::get<std::function<bool()>>(wait.on);
            // An empty predicate counts as fulfilled, where calling it would throw. The same goes
            // for a null operation below.
            return !predicate || predicate();
        }
        case WaitCondition::Kind::Operation: {
            const auto& operation = std::get<std::shared_ptr<AsyncOperation>>(wait.on);
            return !operation || operation->isDone();
        }
        case WaitCondition::Kind::Routine: {
            auto child = std::get<std::weak_ptr<RoutineState>>(wait.on).lock();
            // However the awaited routine ended, by completing, throwing or being stopped, the
            // waiting one goes on.
            return !child || child->finished;
        }
    }
    return true;
}

void Engine::RunRoutines() {
    ResumeReadyRoutines(false);
    // A routine awaiting one that ended later in the pass goes on in the same frame, as the same
    // code written inline would; each pass resumes a routine at most once.
    while (ResumeReadyRoutines(true)) {
    }
    // Ended routines leave the list only after the passes, so indices stay valid while routines
    // are being resumed.
    std::erase_if(routines_, [](const auto& state) { return state->finished; });
}

// Returns whether any routine was resumed, which tells RunRoutines whether another pass could find
// more ready.
bool Engine::ResumeReadyRoutines(bool onlyAwaitingRoutines) {
    bool resumed = false;
    for (std::size_t i = 0; i < routines_.size(); ++i) {
        // The shared copy keeps the record alive while a resumed routine starts others and the
        // vector grows. Those are reached in this pass too, but their waits began in this frame.
        auto state = routines_[i];
        if (state->finished || state->stopRequested) {
            continue;
        }
        if (onlyAwaitingRoutines &&
            state->handle.promise().wait.kind != WaitCondition::Kind::Routine) {
            continue;
        }
        // The owner is gone, so its routine is ended without running any more of its code.
        if (state->ownerLifetime.expired()) {
            Finish(*state);
            continue;
        }
        bool ready = false;
        if (!RunLogged([] { return "Coroutine wait condition"; },
                       [&] { ready = IsReady(state->handle.promise().wait); })) {
            // A predicate that throws ends its routine; otherwise it would throw again in every
            // later frame.
            Finish(*state);
            continue;
        }
        if (ready) {
            // If it suspends again, its new wait bears the current frame number and can't be ready
            // before the next frame, so the repeated passes come to an end.
            Resume(*state);
            resumed = true;
        }
    }
    return resumed;
}

}  // namespace engine
