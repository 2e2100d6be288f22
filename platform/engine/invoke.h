#pragma once
// Engine-internal: how the frame calls into behaviours, hooks, tasks and operations. An exception
// escaping one is logged and the frame goes on with the next.

#include <exception>
#include <string>

#include "platform/engine.h"
#include "platform/log.h"

namespace engine {

// False when call threw; the line names the caller as describe() tells, built only then.
template <class Describe, class Call>
bool RunLogged(Describe&& describe, Call&& call) {
    try {
        call();
        return true;
    } catch (const std::exception& error) {
        Log::Error(std::string(describe()) + " threw: " + error.what());
    } catch (...) {
        Log::Error(std::string(describe()) + " threw an unknown exception");
    }
    return false;
}

template <class Call>
void Engine::Invoke(Behaviour& behaviour, const char* what, Call&& call) {
    RunLogged([&] { return behaviour.typeName() + "." + what; }, call);
}

}  // namespace engine
