#pragma once
// Object nodes nested generation by generation, the shape of a hostile template or scene.

#include <cstddef>
#include <string>

namespace test_support {

// {"name": "n", "children": [ ... ]} nested generations deep around one leaf node.
inline std::string NestedNode(std::size_t generations) {
    std::string text;
    text.reserve(generations * 30 + 16);
    for (std::size_t i = 0; i < generations; ++i) {
        text += R"({"name": "n", "children": [)";
    }
    text += R"({"name": "leaf"})";
    for (std::size_t i = 0; i < generations; ++i) {
        text += "]}";
    }
    return text;
}

// [[[ ... ]]] nested levels deep.
inline std::string NestedArrays(std::size_t levels) {
    return std::string(levels, '[') + std::string(levels, ']');
}

}  // namespace test_support
