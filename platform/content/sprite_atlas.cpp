/*
 * Turns PNG bytes and named rectangles into an atlas: one RGBA image plus a sprite for each
 * rectangle. Decode reads the header first, weighs the declared size against fixed limits and the
 * data at hand, and only then allocates and decodes. The rectangles are checked last, against the
 * real picture, so a caller gets a complete atlas or a ContentError. ReadPixelRect prepares such
 * rectangles from JSON, and DeclaredBytes estimates the decoded size from the header alone.
 */
#include <png.h>

#include <cstdint>
#include <new>

#include "platform/content.h"

namespace engine {

bool PixelRect::LiesInside(int pictureWidth, int pictureHeight) const {
    // Wide sums: x + width may not fit an int.
    return x >= 0 && y >= 0 && width > 0 && height > 0 && std::int64_t{x} + width <= pictureWidth &&
           std::int64_t{y} + height <= pictureHeight;
}

// Checks only the form and the int range. Negative corners and empty sizes pass here and are
// refused by LiesInside once the picture's size is known.
PixelRect ReadPixelRect(const nlohmann::json& value, const std::string& where) {
    if (!value.is_array() || value.size() != 4) {
        throw ContentError(where + ": a sprite is [x, y, width, height]");
    }
    int sides[4];
    for (std::size_t i = 0; i < 4; ++i) {
        const nlohmann::json& number = value[i];
        // Unsigned values are compared as unsigned, since one above INT64_MAX read as signed could
        // turn negative and seem to fit. A number written 1.0 is a float and is refused.
        const bool fits = number.is_number_unsigned()
                              ? number.get<std::uint64_t>() <= std::uint64_t{INT32_MAX}
                              : number.is_number_integer() &&
                                    number.get<std::int64_t>() >= INT32_MIN &&
                                    number.get<std::int64_t>() <= INT32_MAX;
        if (!fits) {
            throw ContentError(where + ": a sprite is [x, y, width, height] in whole pixels");
        }
        sides[i] = number.get<int>();
    }
    return {sides[0], sides[1], sides[2], sides[3]};
}

std::unique_ptr<SpriteAtlas> SpriteAtlas::Decode(std::string name, std::string_view png,
                                                 const std::map<std::string, PixelRect>& sprites) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_memory(&image, png.data(), png.size()) == 0) {
        std::string message = image.message;
        png_image_free(&image);
        throw ContentError("Sprite atlas " + name + " is not a readable PNG: " + message);
    }
    // At least one bit per pixel must come out of the inflater, which makes at most about 1032
    // bytes of each byte it is given.
    const std::uint64_t pixelCount = std::uint64_t{image.width} * image.height;
    // For example, 1024x1024 pixels need at least 131072 bytes at one bit each. 127 bytes of PNG
    // can yield 131064 and are refused, while 128 pass this test.
    if (image.width > kMostSide || image.height > kMostSide || pixelCount > kMostPixels ||
        pixelCount / 8 > std::uint64_t{png.size()} * 1032) {
        png_image_free(&image);
        throw ContentError("Sprite atlas " + name + " declares " + std::to_string(image.width) +
                           "x" + std::to_string(image.height) +
                           " pixels, more than an atlas may hold or its data can fill");
    }
    // Must be set before PNG_IMAGE_SIZE, which derives the buffer size from the format: four bytes
    // a pixel here.
    image.format = PNG_FORMAT_RGBA;
    std::unique_ptr<SpriteAtlas> atlas(new SpriteAtlas(std::move(name)));
    RgbaImage& pixels = atlas->image_;
    pixels.width = static_cast<int>(image.width);
    pixels.height = static_cast<int>(image.height);
    try {
        pixels.pixels.resize(PNG_IMAGE_SIZE(image));
    } catch (const std::bad_alloc&) {
        png_image_free(&image);
        throw ContentError("Sprite atlas " + atlas->name() + " needs more memory than there is");
    }
    // A stride of 0 means rows packed without gaps, matching the buffer's size. On success libpng
    // releases image itself, so only the failure path frees it.
    if (png_image_finish_read(&image, nullptr, pixels.pixels.data(), 0, nullptr) == 0) {
        std::string message = image.message;
        png_image_free(&image);
        throw ContentError("Sprite atlas " + atlas->name() + " is a broken PNG: " + message);
    }
    for (const auto& [spriteName, rect] : sprites) {
        if (!rect.LiesInside(pixels.width, pixels.height)) {
            throw ContentError("Sprite " + spriteName + " lies outside its atlas " + atlas->name());
        }
        // The atlas already has its final heap address, so the reference given to the sprite still
        // holds after the return.
        atlas->sprites_[spriteName] = std::make_unique<Sprite>(spriteName, *atlas, rect);
    }
    return atlas;
}

std::uint64_t SpriteAtlas::DeclaredBytes(std::string_view png) {
    // The signature, then the first chunk: its length, "IHDR", width and height, big-endian.
    if (png.size() < 24 || png.substr(12, 4) != "IHDR") {
        return 0;
    }
    auto side = [&](std::size_t at) {
        std::uint32_t value = 0;
        for (std::size_t i = 0; i < 4; ++i) {
            // The cast keeps bytes from 0x80 up from being sign-extended over the higher bits. The
            // bytes 0, 0, 1, 0 give 256.
            value = (value << 8) | static_cast<std::uint8_t>(png[at + i]);
        }
        return value;
    };
    const std::uint32_t width = side(16);
    const std::uint32_t height = side(20);
    // 0 stands for an unreadable header, an oversized side or an empty picture. A 256x128 header
    // gives 131072.
    return width > kMostSide || height > kMostSide ? 0 : std::uint64_t{width} * height * 4;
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
