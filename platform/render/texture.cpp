/*
 * Gives render textures a picture of positive size with matching pixels from construction on,
 * which Clear relies on to rebuild it.
 */
#include "platform/render/texture.h"

#include <stdexcept>

namespace engine {

RenderTexture::RenderTexture(int width, int height, std::string name)
    : Texture(std::move(name), RgbaImage(width, height, Color{0, 0, 0, 0})) {}

RenderTexture::RenderTexture(RgbaImage image, std::string name) : Texture(std::move(name)) {
    if (!image.wellFormed()) {
        throw std::invalid_argument("A render texture needs a picture whose size and pixels agree");
    }
    image_ = std::move(image);
}

// A new pixel buffer replaces the old one, so data pointers taken from pixels() before this
// dangle.
void RenderTexture::Clear(Color color) {
    image_ = RgbaImage(image_.width, image_.height, color);
}

}  // namespace engine
