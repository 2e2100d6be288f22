#pragma once
// Runs frames until a condition holds, for work that finishes in real time (file reads on a
// worker thread, loopback transfers). Bounded by real time, so a fault fails instead of hanging.

#include <chrono>
#include <functional>
#include <thread>

#include "platform/engine.h"

namespace test_support {

inline bool StepUntil(engine::Engine& engine, const std::function<bool()>& done,
                      double frameSeconds = 0.0) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        engine.Step(frameSeconds);
        std::this_thread::yield();
    }
    return true;
}

}  // namespace test_support
