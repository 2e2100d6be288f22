#pragma once
// Engine-internal: how the frame calls into behaviours, hooks, tasks and operations. An exception
// escaping one is logged and the frame goes on with the next.

#include <exception>
#include <string>

#include "platform/engine.h"
#include "platform/log.h"
#include "platform/source_location.h"

namespace engine {

// False when call threw; the line names the caller as describe() tells and ends with what
// origin() adds, both built only then.
template <class Describe, class Call, class Origin>
bool RunLogged(Describe&& describe, Call&& call, Origin&& origin) {
    try {
        call();
        return true;
    } catch (const std::exception& error) {
        Log::Error(std::string(describe()) + " threw: " + error.what() + std::string(origin()));
    } catch (...) {
        Log::Error(std::string(describe()) + " threw an unknown exception" + std::string(origin()));
    }
    return false;
}

template <class Describe, class Call>
bool RunLogged(Describe&& describe, Call&& call) {
    return RunLogged(describe, call, [] { return ""; });
}

// " (posted at file:line)", naming where work was handed to the frame.
inline std::string Origin(const char* how, const SourceLocation& where) {
    return std::string(" (") + how + " at " + where.file_name() + ":" +
           std::to_string(where.line()) + ")";
}

template <class Call>
void Engine::Invoke(Behaviour& behaviour, const char* what, Call&& call) {
    RunLogged([&] { return behaviour.typeName() + "." + what; }, call);
}

}  // namespace engine
