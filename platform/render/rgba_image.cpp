/*
 * Converts between float colours and stored bytes and guards pixel access by coordinates. At and
 * Set check the position before using the unchecked Texel, while the filling constructor converts
 * its colour once and copies the four bytes to every pixel.
 */
#include "platform/render/rgba_image.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>

namespace engine {

std::uint8_t ChannelByte(float channel) {
    if (!(channel > 0.0f)) {  // NaN as well, which no clamp would catch
        return 0;
    }
    // Clamping first keeps the cast in range, and the added half rounds: 0.5 gives 127.5 + 0.5 =
    // 128, and 1 gives 255.
    return static_cast<std::uint8_t>(std::min(channel, 1.0f) * 255.0f + 0.5f);
}

Color TexelColor(const std::uint8_t* p) {
    return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
}

void StoreTexel(std::uint8_t* p, const Color& color) {
    p[0] = ChannelByte(color.r);
    p[1] = ChannelByte(color.g);
    p[2] = ChannelByte(color.b);
    p[3] = ChannelByte(color.a);
}

RgbaImage::RgbaImage(int w, int h, Color fill) : width(w), height(h) {
    if (w <= 0 || h <= 0) {
        throw std::invalid_argument("A picture needs a positive size, got " + std::to_string(w) +
                                    "x" + std::to_string(h));
    }
    std::uint8_t rgba[4];
    StoreTexel(rgba, fill);
    // The sides are widened before multiplying, since 30000 x 30000 x 4 would overflow an int.
    pixels.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
    for (std::size_t i = 0; i < pixels.size(); i += 4) {
        std::memcpy(&pixels[i], rgba, 4);
    }
}

void RgbaImage::Check(int x, int y) const {
    // Without the x test, (4, 0) in a picture 4 wide would reach pixel (0, 1).
    if (x < 0 || y < 0 || x >= width || y >= height) {
        throw std::out_of_range("Pixel " + std::to_string(x) + "," + std::to_string(y) +
                                " is outside a " + std::to_string(width) + "x" +
                                std::to_string(height) + " picture");
    }
}

Color RgbaImage::At(int x, int y) const {
    Check(x, y);
    return TexelColor(Texel(x, y));
}

void RgbaImage::Set(int x, int y, Color color) {
    Check(x, y);
    StoreTexel(Texel(x, y), color);
}

}  // namespace engine
