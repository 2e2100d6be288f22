#pragma once
// Tweens: a transform's scale animated over a duration, eased by a key-framed curve, on scaled or
// unscaled time, with a completion callback. Tweens advance in the frame's tween phase, from the
// frame after the one that made them.

#include <functional>
#include <memory>
#include <vector>

#include "platform/math.h"
#include "platform/scene.h"

namespace engine {

struct Keyframe {
    float time = 0;
    float value = 0;
    float inTangent = 0;
    float outTangent = 0;
};

// A curve through keys, cubic Hermite between neighbours, flat before the first and after the last.
class AnimationCurve {
  public:
    AnimationCurve() = default;
    explicit AnimationCurve(std::vector<Keyframe> keys);
    // Keeps the keys ordered by time; a key at the time of another replaces it.
    void AddKey(const Keyframe& key);
    const std::vector<Keyframe>& keys() const { return keys_; }
    // 0 for a curve without keys.
    float Evaluate(float time) const;

    static AnimationCurve Linear(float timeStart, float valueStart, float timeEnd, float valueEnd);

  private:
    std::vector<Keyframe> keys_;
};

class TweenState;

// A handle to a running tween; it reads as inactive once the tween completes or is killed.
class Tween {
  public:
    // From the current local scale to end over duration seconds (>= 0); linear until eased.
    static Tween Scale(Transform& target, const Vector3& end, float duration);

    // The eased progress is curve(progress); the value goes from start toward end by it.
    Tween& SetEase(AnimationCurve curve);
    // Counts unscaled frame time, so it plays while the time scale is 0.
    Tween& SetUnscaledTime(bool unscaled = true);
    Tween& OnComplete(std::function<void()> callback);
    // Stops it where it is; with complete, jumps to the end and runs the callback.
    void Kill(bool complete = false);
    bool active() const;

  private:
    explicit Tween(std::weak_ptr<TweenState> state) : state_(std::move(state)) {}
    std::weak_ptr<TweenState> state_;
};

}  // namespace engine
