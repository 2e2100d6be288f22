/*
 * Pairs the state of a single tween with the behaviour that owns and advances such states. Awake
 * takes the frame hook that drives Advance, and OnDestroy gives it back.
 */
#pragma once
// Runs the tweens of one engine in its tween phase; lives on the surviving root "TweenRunner".

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/engine.h"
#include "platform/tween.h"

namespace engine {

class TweenState {
  public:
    Ref<Transform> target;
    Vector3 start{1, 1, 1};
    Vector3 end{1, 1, 1};
    float duration = 0;
    float elapsed = 0;
    // Without a curve the progress itself is used, which is linear.
    std::optional<AnimationCurve> ease;
    bool unscaled = false;
    // Stamped by Add; Advance passes the tween over while the frame count still equals it.
    std::uint64_t bornInFrame = 0;
    std::function<void()> onComplete;
    // Never cleared once set.
    bool finished = false;

    void Apply(float progress);
    void Finish(bool runCallback);
};

class TweenRunner final : public Behaviour {
  public:
    static TweenRunner& current();
    std::shared_ptr<TweenState> Add(std::shared_ptr<TweenState> state);

  protected:
    void Awake() override;
    void OnDestroy() override;

  private:
    void Advance();
    std::vector<std::shared_ptr<TweenState>> tweens_;
    ScopedFrameHook hook_;
};

}  // namespace engine
