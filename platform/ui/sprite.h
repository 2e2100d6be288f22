#pragma once
// Pixels for images: textures, sprites cut from them, and atlases of named sprites.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/asset.h"
#include "platform/math.h"

namespace engine {

// RGBA pixels, 8 bits a channel, rows from the top.
class Texture2D final : public Asset {
  public:
    // Throws std::invalid_argument when pixels does not hold width x height x 4 bytes.
    Texture2D(std::string name, int width, int height, std::vector<std::uint8_t> pixels);
    int width() const { return width_; }
    int height() const { return height_; }
    const std::vector<std::uint8_t>& pixels() const { return pixels_; }
    // The colour at pixel (x, y), both clamped into the texture.
    Color GetPixel(int x, int y) const;

  private:
    int width_;
    int height_;
    std::vector<std::uint8_t> pixels_;
};

// A rectangle of a texture, in pixels with y from the top.
class Sprite final : public Asset {
  public:
    Sprite(std::string name, const Texture2D& texture, Rect rect);
    const Texture2D& texture() const { return *texture_; }
    const Rect& rect() const { return rect_; }

  private:
    const Texture2D* texture_;
    Rect rect_;
};

// One texture and the named sprites cut from it; owns both.
class SpriteAtlas final : public Asset {
  public:
    SpriteAtlas(std::string name, std::unique_ptr<Texture2D> texture);
    ~SpriteAtlas() override;
    const Texture2D& texture() const { return *texture_; }
    // Throws std::invalid_argument when rect leaves the texture or the name is taken.
    Ref<Sprite> Add(std::string name, Rect rect);
    // An absent ref when the atlas has no sprite of that name.
    Ref<Sprite> GetSprite(std::string_view name) const;
    std::size_t spriteCount() const { return sprites_.size(); }
    std::vector<std::string> spriteNames() const;

  private:
    std::unique_ptr<Texture2D> texture_;
    std::map<std::string, std::unique_ptr<Sprite>, std::less<>> sprites_;
};

}  // namespace engine
