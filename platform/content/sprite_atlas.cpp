#include <png.h>

#include "platform/content.h"

namespace engine {

std::unique_ptr<SpriteAtlas> DecodeSpriteAtlas(std::string name, std::string_view png,
                                               const std::map<std::string, Rect>& sprites) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_memory(&image, png.data(), png.size()) == 0) {
        std::string message = image.message;
        png_image_free(&image);
        throw ContentError("Sprite atlas " + name + " is not a readable PNG: " + message);
    }
    image.format = PNG_FORMAT_RGBA;
    std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) == 0) {
        std::string message = image.message;
        png_image_free(&image);
        throw ContentError("Sprite atlas " + name + " is a broken PNG: " + message);
    }
    auto texture = std::make_unique<Texture2D>(name, static_cast<int>(image.width),
                                               static_cast<int>(image.height), std::move(pixels));
    auto atlas = std::make_unique<SpriteAtlas>(std::move(name), std::move(texture));
    for (const auto& [spriteName, rect] : sprites) {
        try {
            atlas->Add(spriteName, rect);
        } catch (const std::invalid_argument& error) {
            throw ContentError(error.what());
        }
    }
    return atlas;
}

}  // namespace engine
