/*
 * Clock readings are single atomic loads from the running engine's shared clock, so values from
 * two calls may belong to different frames. Setting the scale goes through the current engine
 * instead of storing into the clock here.
 */
#include "platform/engine.h"

namespace engine {

double Time::deltaTime() {
    return Engine::Running().sharedClock_.deltaTime.load(std::memory_order_relaxed);
}
double Time::unscaledDeltaTime() {
    return Engine::Running().sharedClock_.unscaledDeltaTime.load(std::memory_order_relaxed);
}
double Time::time() {
    return Engine::Running().sharedClock_.time.load(std::memory_order_relaxed);
}
double Time::unscaledTime() {
    return Engine::Running().sharedClock_.unscaledTime.load(std::memory_order_relaxed);
}
double Time::realtimeSinceStartup() {
    return Engine::Running().sharedClock_.unscaledTime.load(std::memory_order_relaxed);
}
double Time::timeScale() {
    return Engine::Running().sharedClock_.timeScale.load(std::memory_order_relaxed);
}
void Time::SetTimeScale(double scale) {
    Engine::Current().SetTimeScale(scale);
}
// Acquire, unlike the relaxed loads above, so it can pair with a release store of the count.
std::uint64_t Time::frameCount() {
    return Engine::Running().sharedClock_.frameCount.load(std::memory_order_acquire);
}

}  // namespace engine
