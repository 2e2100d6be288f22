#include "platform/engine.h"

namespace engine {

double Time::deltaTime() {
    return Engine::Current().clock().deltaTime;
}
double Time::unscaledDeltaTime() {
    return Engine::Current().clock().unscaledDeltaTime;
}
double Time::time() {
    return Engine::Current().clock().time;
}
double Time::unscaledTime() {
    return Engine::Current().clock().unscaledTime;
}
double Time::realtimeSinceStartup() {
    return Engine::Current().clock().unscaledTime;
}
double Time::timeScale() {
    return Engine::Current().clock().timeScale;
}
void Time::SetTimeScale(double scale) {
    Engine::Current().SetTimeScale(scale);
}
std::uint64_t Time::frameCount() {
    return Engine::Current().clock().frameCount;
}

}  // namespace engine
