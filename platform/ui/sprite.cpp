/*
 * Checks and stores pixel data, and hands out named rectangles of it as sprites. An atlas owns its
 * texture and its sprites, while a sprite only points at the texture, so the atlas must outlive
 * any use of a sprite's pixels. Bad sizes, rectangles and names are refused with exceptions before
 * anything is stored in the atlas.
 */
#include "platform/ui/sprite.h"

#include <algorithm>
#include <stdexcept>

namespace engine {

Texture2D::Texture2D(std::string name, int width, int height, std::vector<std::uint8_t> pixels)
    : Asset(std::move(name)), width_(width), height_(height), pixels_(std::move(pixels)) {
    // Widened before multiplying, so large sizes do not overflow int. The parameters were moved
    // from, so the checks read the members.
    if (width <= 0 || height <= 0 ||
        pixels_.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4) {
        throw std::invalid_argument("Texture '" + this->name() + "' of " + std::to_string(width) +
                                    "x" + std::to_string(height) + " was given " +
                                    std::to_string(pixels_.size()) + " bytes of pixels");
    }
}

Color Texture2D::GetPixel(int x, int y) const {
    x = std::clamp(x, 0, width_ - 1);
    y = std::clamp(y, 0, height_ - 1);
    // Four bytes a pixel, row after row: pixel (1, 2) of a texture 4 wide starts at byte (2 * 4 +
    // 1) * 4 = 36.
    const std::uint8_t* p =
        &pixels_[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
                  static_cast<std::size_t>(x)) *
                 4];
    return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
}

Sprite::Sprite(std::string name, const Texture2D& texture, Rect rect)
    : Asset(std::move(name)), texture_(&texture), rect_(rect) {}

SpriteAtlas::SpriteAtlas(std::string name, std::unique_ptr<Texture2D> texture)
    : Asset(std::move(name)), texture_(std::move(texture)) {
    if (!texture_) {
        throw std::invalid_argument("Sprite atlas '" + this->name() + "' was given no texture");
    }
}

SpriteAtlas::~SpriteAtlas() {
    // Runs while the sprites still exist. The members are destroyed afterwards in reverse order,
    // sprites before the texture they point to.
    for (auto& [name, sprite] : sprites_) {
        sprite->Release();
    }
}

Ref<Sprite> SpriteAtlas::Add(std::string name, Rect rect) {
    const Rect whole{0, 0, static_cast<float>(texture_->width()),
                     static_cast<float>(texture_->height())};
    // A rectangle lies inside when cutting it to the texture leaves it unchanged.
    if (rect.width <= 0 || rect.height <= 0 || whole.Intersect(rect) != rect) {
        throw std::invalid_argument("Sprite '" + name +
                                    "' does not fit inside the texture of atlas '" + this->name() +
                                    "'");
    }
    if (sprites_.contains(name)) {
        throw std::invalid_argument("Atlas '" + this->name() + "' already has a sprite '" + name +
                                    "'");
    }
    // The name is copied here because the map key takes it by move below. The ref is made before
    // the unique_ptr moves; the sprite's address stays the same.
    auto sprite = std::make_unique<Sprite>(name, *texture_, rect);
    Ref<Sprite> ref(sprite.get());
    sprites_.emplace(std::move(name), std::move(sprite));
    return ref;
}

Ref<Sprite> SpriteAtlas::GetSprite(std::string_view name) const {
    auto found = sprites_.find(name);
    return found != sprites_.end() ? Ref<Sprite>(found->second.get()) : Ref<Sprite>();
}

std::vector<std::string> SpriteAtlas::spriteNames() const {
    std::vector<std::string> names;
    for (const auto& [name, sprite] : sprites_) {
        names.push_back(name);
    }
    return names;
}

}  // namespace engine
