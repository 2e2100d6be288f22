#include <cstdio>
#include <functional>
#include <memory>
#include <stdexcept>

#include "platform/content.h"
#include "platform/ui/font.h"

namespace engine {

std::unique_ptr<FontAsset> FontAsset::Decode(std::string name, std::string_view bytes) {
    char digest[17];
    std::snprintf(digest, sizeof digest, "%016zx", std::hash<std::string_view>{}(bytes));
    std::string fontName = "font:" + name + "#" + digest;
    // A copy: the library keeps it, and a bundle's bytes go with the bundle.
    auto owned = std::make_shared<const std::string>(bytes);
    try {
        FontLibrary::Instance().AddFont(fontName, SharedBytes{owned, *owned});
    } catch (const std::runtime_error& error) {
        throw ContentError("font " + name + ": " + error.what());
    }
    return std::unique_ptr<FontAsset>(new FontAsset(std::move(name), std::move(fontName)));
}

}  // namespace engine
