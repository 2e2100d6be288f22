#pragma once
// Textures: RGBA pictures that copies read from, and render targets that they also draw into.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/asset.h"
#include "platform/render/rgba_image.h"

namespace engine {

// How a copy that scales reads its source: the pixel under each destination pixel's centre, or
// the four around it blended by distance. Equal sizes copy exactly either way.
enum class FilterMode { Point, Bilinear };

class Texture : public Asset {
  public:
    FilterMode filterMode = FilterMode::Point;

    int width() const { return image_.width; }
    int height() const { return image_.height; }
    // Rows top to bottom, 4 bytes per pixel.
    const std::vector<std::uint8_t>& pixels() const { return image_.pixels; }
    const RgbaImage& image() const { return image_; }
    // Pixel (x, y) with y from the top; std::out_of_range outside the texture.
    Color GetPixel(int x, int y) const { return image_.At(x, y); }

  protected:
    explicit Texture(std::string name, RgbaImage image = {})
        : Asset(std::move(name)), image_(std::move(image)) {}
    RgbaImage image_;
};

// A texture that is drawn into: the destination of copies and command buffers.
class RenderTexture final : public Texture {
  public:
    // Transparent black; std::invalid_argument unless both sides are positive.
    RenderTexture(int width, int height, std::string name = "RenderTexture");
    // Starts as a copy of image; std::invalid_argument when it is empty or its pixels do not
    // match its size.
    explicit RenderTexture(RgbaImage image, std::string name = "RenderTexture");

    // std::out_of_range outside the texture.
    void SetPixel(int x, int y, Color color) { image_.Set(x, y, color); }
    void Clear(Color color);

  private:
    friend class Graphics;
};

}  // namespace engine
