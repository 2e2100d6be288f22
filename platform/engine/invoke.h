#pragma once
// Engine-internal: how the frame calls into a behaviour. An exception escaping the behaviour is
// logged and the frame goes on with the next one.

#include <exception>
#include <string>

#include "platform/engine.h"
#include "platform/log.h"

namespace engine {

template <class Call>
void Engine::Invoke(Behaviour& behaviour, const char* what, Call&& call) {
    try {
        call();
    } catch (const std::exception& error) {
        Log::Error(behaviour.typeName() + "." + what + " threw: " + error.what());
    } catch (...) {
        Log::Error(behaviour.typeName() + "." + what + " threw an unknown exception");
    }
}

}  // namespace engine
