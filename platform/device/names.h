/*
 * Turns enumeration values into names and back by walking one table per enumeration, which NamesOf
 * supplies. Lookups are linear and exact, so "android" does not match "Android".
 */
#pragma once
// Device-internal: each device enumeration's values with the names profiles use for them.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/device.h"

namespace engine {

template <class Enum>
using NameTable = std::vector<std::pair<Enum, std::string_view>>;

// Has no general body: each enumeration needs its own specialisation, declared here ahead of its
// first use.
template <class Enum>
const NameTable<Enum>& NamesOf();
template <>
const NameTable<PlatformKind>& NamesOf<PlatformKind>();
template <>
const NameTable<NetworkReachability>& NamesOf<NetworkReachability>();
template <>
const NameTable<SystemLanguage>& NamesOf<SystemLanguage>();

template <class Enum>
std::string_view NameOf(Enum value) {
    for (const auto& [each, name] : NamesOf<Enum>()) {
        if (each == value) {
            return name;
        }
    }
    // Reached by a value that has no table entry, such as an integer cast from outside the
    // enumeration.
    return "?";
}

template <class Enum>
std::optional<Enum> ValueNamed(std::string_view name) {
    for (const auto& [each, eachName] : NamesOf<Enum>()) {
        if (eachName == name) {
            return each;
        }
    }
    return std::nullopt;
}

// "A, B or C", for error messages.
template <class Enum>
std::string ListNames() {
    const auto& names = NamesOf<Enum>();
    std::string list;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0) {
            // With three names, i = 1 adds ", " and i = 2 adds " or ".
            list += i + 1 == names.size() ? " or " : ", ";
        }
        list += names[i].second;
    }
    return list;
}

}  // namespace engine
