#pragma once
// A bundle manifest read in one pass without building a document, for the common form: an object
// whose one member "assets" lists objects with only the string members name, type and entry, in
// ASCII without escapes. Building the document costs more than reading a bundle's opaque entries;
// any other form is left to the full reader.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

struct PlainManifestItem {
    std::optional<std::string> name;
    std::optional<std::string> type;
    std::optional<std::string> entry;
};

// The items, or nothing when bytes are not of that form (or not JSON).
std::optional<std::vector<PlainManifestItem>> ReadPlainManifest(std::string_view bytes);

}  // namespace engine
