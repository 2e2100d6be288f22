#pragma once
// The device's calendar clock. It follows the system clock unless pinned: a pinned clock starts
// at a chosen instant and then advances with the engine's real time (the frame steps), so tests
// and replays see exact, repeatable times.

#include <chrono>

namespace engine {

class WallClock {
  public:
    using TimePoint = std::chrono::system_clock::time_point;

    static TimePoint Now();
    // From now on Now() is start plus the real time the current engine runs from this moment
    // (pin after creating the engine whose frames should move it).
    static void Pin(TimePoint start);
    static void Unpin();
};

// Pins the wall clock for its lifetime.
class ScopedWallClock {
  public:
    explicit ScopedWallClock(WallClock::TimePoint start) { WallClock::Pin(start); }
    ~ScopedWallClock() { WallClock::Unpin(); }
    ScopedWallClock(const ScopedWallClock&) = delete;
    ScopedWallClock& operator=(const ScopedWallClock&) = delete;
};

}  // namespace engine
