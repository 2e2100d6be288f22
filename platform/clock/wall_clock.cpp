/*
 * Answers with the system time, or, while pinned, with the chosen start plus the engine's unscaled
 * time since the pin. Without a current engine, that time reads as 0.
 */
#include "platform/clock.h"

#include <optional>

#include "platform/engine.h"

namespace engine {

namespace {

struct PinnedClock {
    WallClock::TimePoint start;
    double realTimeAtPin;
};

// Main thread only, as the engine's frame clock it follows.
std::optional<PinnedClock>& Pinned() {
    static std::optional<PinnedClock> pinned;
    return pinned;
}

double RealTime() {
    const Engine* current = Engine::TryCurrent();
    return current == nullptr ? 0.0 : current->clock().unscaledTime;
}

}  // namespace

WallClock::TimePoint WallClock::Now() {
    const auto& pinned = Pinned();
    if (!pinned) {
        return std::chrono::system_clock::now();
    }
    // Pinned at 2.5 s of engine time and read at 4.0 s, the clock shows start plus 1.5 s.
    const std::chrono::duration<double> elapsed(RealTime() - pinned->realTimeAtPin);
    return pinned->start + std::chrono::round<std::chrono::microseconds>(elapsed);
}

void WallClock::Pin(TimePoint start) {
    Pinned() = PinnedClock{start, RealTime()};
}

void WallClock::Unpin() {
    Pinned().reset();
}

}  // namespace engine
