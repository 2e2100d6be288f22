#pragma once
// An 8-bit RGBA picture in memory: what the renderer draws into and textures hold.

#include <cstdint>
#include <vector>

#include "platform/math.h"

namespace engine {

// A channel from 0..1 to 0..255, rounded to the nearest byte; out-of-range values are clamped
// and NaN gives 0.
std::uint8_t ChannelByte(float channel);
// The colour of 4 RGBA bytes, and the bytes of a colour.
Color TexelColor(const std::uint8_t* texel);
void StoreTexel(std::uint8_t* texel, const Color& color);

// 8-bit RGBA, rows from the top of the screen.
struct RgbaImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;

    RgbaImage() = default;
    // std::invalid_argument unless both sides are positive.
    RgbaImage(int width, int height, Color fill);
    // Pixel (x, y) with y from the top; throws std::out_of_range outside the picture.
    Color At(int x, int y) const;
    void Set(int x, int y, Color color);
    // Both sides positive and as many pixels as they make.
    bool wellFormed() const {
        return width > 0 && height > 0 &&
               pixels.size() ==
                   static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
    }

    // The 4 bytes of pixel (x, y), unchecked.
    const std::uint8_t* Texel(int x, int y) const { return &pixels[Offset(x, y)]; }
    std::uint8_t* Texel(int x, int y) { return &pixels[Offset(x, y)]; }

  private:
    std::size_t Offset(int x, int y) const {
        return (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                static_cast<std::size_t>(x)) *
               4;
    }
    void Check(int x, int y) const;
};

}  // namespace engine
