/*
 * Starts scale tweens, advances them from a frame hook and ends them on completion, on a kill or
 * when the target is gone. The runner's list keeps each TweenState alive, while a Tween handle
 * holds only a weak pointer, so calls on a handle whose state is gone do nothing. Ending a tween
 * only marks it finished; Advance removes it from the list at the end of its pass.
 */
#include <stdexcept>
#include <string>

#include "platform/engine/surviving_instance.h"
#include "platform/tween/tween_runner.h"

namespace engine {

void TweenState::Apply(float progress) {
    if (!target) {
        return;
    }
    // A curve may leave the range 0 to 1, which overshoots: from scale 1 to 2, an eased value of
    // 1.1 gives 2.1.
    const float eased = ease ? ease->Evaluate(progress) : progress;
    target->SetLocalScale(start + (end - start) * eased);
}

void TweenState::Finish(bool runCallback) {
    // Set before the callback runs, so a callback that kills this same tween returns early instead
    // of finishing it again.
    finished = true;
    if (runCallback) {
        auto callback = std::move(onComplete);
        onComplete = nullptr;
        if (callback) {
            callback();
        }
    }
}

TweenRunner& TweenRunner::current() {
    return SurvivingInstance<TweenRunner>("TweenRunner");
}

void TweenRunner::Awake() {
    hook_ = engine().AddFrameHook(FramePhase::Tweens, [this] { Advance(); });
}

void TweenRunner::OnDestroy() {
    // The hook's lambda holds this, so it must not outlive the runner.
    hook_.Reset();
}

std::shared_ptr<TweenState> TweenRunner::Add(std::shared_ptr<TweenState> state) {
    state->bornInFrame = engine().clock().frameCount;
    tweens_.push_back(state);
    return state;
}

void TweenRunner::Advance() {
    const FrameClock& clock = engine().clock();
    // Callbacks may start tweens; those wait for the next frame.
    const std::vector<std::shared_ptr<TweenState>> running = tweens_;
    for (const auto& tween : running) {
        // The finished test also skips tweens that an earlier callback in this pass has killed.
        if (tween->finished || tween->bornInFrame == clock.frameCount) {
            continue;
        }
        if (!tween->target) {
            tween->Finish(false);
            continue;
        }
        tween->elapsed +=
            static_cast<float>(tween->unscaled ? clock.unscaledDeltaTime : clock.deltaTime);
        // Tested before the division below, so a duration of 0 completes on the first advance and
        // never divides by zero.
        if (tween->elapsed >= tween->duration) {
            tween->Apply(1);
            tween->Finish(true);
        } else {
            tween->Apply(tween->elapsed / tween->duration);
        }
    }
    std::erase_if(tweens_, [](const auto& tween) { return tween->finished; });
}

Tween Tween::Scale(Transform& target, const Vector3& end, float duration) {
    // Written as a negation so that NaN is refused along with negative durations.
    if (!(duration >= 0)) {
        throw std::invalid_argument("A tween cannot last " + std::to_string(duration) + " seconds");
    }
    auto state = std::make_shared<TweenState>();
    state->target = Ref<Transform>(&target);
    state->start = target.localScale();
    state->end = end;
    state->duration = duration;
    return Tween(TweenRunner::current().Add(std::move(state)));
}

Tween& Tween::SetEase(AnimationCurve curve) {
    if (auto state = state_.lock()) {
        state->ease = std::move(curve);
    }
    return *this;
}

Tween& Tween::SetUnscaledTime(bool unscaled) {
    if (auto state = state_.lock()) {
        state->unscaled = unscaled;
    }
    return *this;
}

Tween& Tween::OnComplete(std::function<void()> callback) {
    if (auto state = state_.lock()) {
        state->onComplete = std::move(callback);
    }
    return *this;
}

// With complete, the callback runs inside this call, not in the tween phase.
void Tween::Kill(bool complete) {
    auto state = state_.lock();
    if (!state || state->finished) {
        return;
    }
    if (complete) {
        state->Apply(1);
    }
    state->Finish(complete);
}

bool Tween::active() const {
    auto state = state_.lock();
    return state && !state->finished;
}

}  // namespace engine
