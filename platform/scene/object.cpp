/*
 * Defines the one destruction counter all objects share, and makes type names readable for Ref's
 * errors.
 */
#include "platform/scene/object.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

namespace engine {

std::atomic<std::uint64_t> Object::destructions_{0};

std::string DescribeType(const std::type_info& type) {
    int status = 0;
    // The demangler returns a malloc'd buffer, so free, not delete, must release it.
    std::unique_ptr<char, decltype(&std::free)> demangled(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), &std::free);
    return status == 0 && demangled ? std::string(demangled.get()) : std::string(type.name());
}

}  // namespace engine
