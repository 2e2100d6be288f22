#pragma once
// Work that finishes on a later frame: web requests, file reads, scene loads.

#include <atomic>

namespace engine {

// The engine polls a tracked operation once per frame, in the phase that makes completed
// asynchronous work visible, until it reports done. Routines may await one.
class AsyncOperation {
  public:
    virtual ~AsyncOperation() = default;

    bool isDone() const { return done_; }
    // 0 to 1.
    float progress() const { return progress_; }

    // Advances the operation; called on the main thread by the engine's frame.
    virtual void Poll() = 0;

  protected:
    void SetProgress(float progress) { progress_ = progress; }
    void MarkDone() {
        progress_ = 1.0f;
        done_ = true;
    }

  private:
    float progress_ = 0.0f;
    bool done_ = false;
};

}  // namespace engine
