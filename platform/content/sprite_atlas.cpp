#include <png.h>

#include "platform/content.h"

namespace engine {

std::unique_ptr<SpriteAtlas> SpriteAtlas::Decode(std::string name, std::string_view png,
                                                 const std::map<std::string, PixelRect>& sprites) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_memory(&image, png.data(), png.size()) == 0) {
        std::string message = image.message;
        png_image_free(&image);
        throw ContentError("Sprite atlas " + name + " is not a readable PNG: " + message);
    }
    image.format = PNG_FORMAT_RGBA;
    std::unique_ptr<SpriteAtlas> atlas(new SpriteAtlas(std::move(name)));
    RgbaImage& pixels = atlas->image_;
    pixels.width = static_cast<int>(image.width);
    pixels.height = static_cast<int>(image.height);
    pixels.pixels.resize(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, pixels.pixels.data(), 0, nullptr) == 0) {
        std::string message = image.message;
        png_image_free(&image);
        throw ContentError("Sprite atlas " + atlas->name() + " is a broken PNG: " + message);
    }
    for (const auto& [spriteName, rect] : sprites) {
        if (rect.x < 0 || rect.y < 0 || rect.width <= 0 || rect.height <= 0 ||
            rect.x + rect.width > pixels.width || rect.y + rect.height > pixels.height) {
            throw ContentError("Sprite " + spriteName + " lies outside its atlas " + atlas->name());
        }
        atlas->sprites_[spriteName] = std::make_unique<Sprite>(spriteName, *atlas, rect);
    }
    return atlas;
}

Ref<Sprite> SpriteAtlas::GetSprite(std::string_view name) const {
    auto found = sprites_.find(name);
    return found == sprites_.end() ? Ref<Sprite>() : Ref<Sprite>(found->second.get());
}

std::vector<std::string> SpriteAtlas::spriteNames() const {
    std::vector<std::string> names;
    for (const auto& [name, sprite] : sprites_) {
        names.push_back(name);
    }
    return names;
}

}  // namespace engine
