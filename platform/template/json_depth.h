#pragma once
// How deep a JSON value nests, measured without recursion. Copying, comparing and instantiating a
// value all recurse once per level, so content nested deeper than they can take is refused first.

#include <cstddef>

#include <nlohmann/json.hpp>

namespace engine {

// An object node takes two levels per generation ({"children": [{...}]}), so this allows trees far
// deeper than real content while keeping every recursive walk of them shallow.
inline constexpr std::size_t kMostJsonNesting = 512;

// True when value holds arrays or objects nested more than most levels deep.
bool NestsDeeperThan(const nlohmann::json& value, std::size_t most);

}  // namespace engine
