#include <png.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <string>
#include <system_error>

#include "platform/render.h"

namespace engine {

RgbaImage::RgbaImage(int w, int h, Color fill) : width(w), height(h) {
    if (w <= 0 || h <= 0) {
        throw std::invalid_argument("A picture needs a positive size, got " + std::to_string(w) +
                                    "x" + std::to_string(h));
    }
    const auto byte = [](float c) {
        return static_cast<std::uint8_t>(std::clamp(c, 0.0f, 1.0f) * 255.0f + 0.5f);
    };
    const std::uint8_t rgba[4] = {byte(fill.r), byte(fill.g), byte(fill.b), byte(fill.a)};
    pixels.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
    for (std::size_t i = 0; i < pixels.size(); i += 4) {
        std::memcpy(&pixels[i], rgba, 4);
    }
}

Color RgbaImage::At(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) {
        throw std::out_of_range("Pixel " + std::to_string(x) + "," + std::to_string(y) +
                                " is outside a " + std::to_string(width) + "x" +
                                std::to_string(height) + " picture");
    }
    const std::uint8_t* p = &pixels[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                                     static_cast<std::size_t>(x)) *
                                    4];
    return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
}

std::string EncodePng(const RgbaImage& image) {
    if (image.width <= 0 || image.height <= 0 ||
        image.pixels.size() !=
            static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 4) {
        throw std::runtime_error("Cannot encode a picture whose size and pixels disagree");
    }
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(image.width);
    png.height = static_cast<png_uint_32>(image.height);
    png.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    if (png_image_write_get_memory_size(png, size, 0, image.pixels.data(), 0, nullptr) == 0) {
        const std::string why = png.message;
        png_image_free(&png);
        throw std::runtime_error("Cannot encode a picture: " + why);
    }
    std::string bytes(size, '\0');
    if (png_image_write_to_memory(&png, bytes.data(), &size, 0, image.pixels.data(), 0, nullptr) ==
        0) {
        const std::string why = png.message;
        png_image_free(&png);
        throw std::runtime_error("Cannot encode a picture: " + why);
    }
    bytes.resize(size);
    return bytes;
}

void WritePng(const RgbaImage& image, const std::filesystem::path& path) {
    std::string bytes;
    try {
        bytes = EncodePng(image);
    } catch (const std::runtime_error& error) {
        throw std::runtime_error("Cannot write " + path.string() + ": " + error.what());
    }
    std::filesystem::path temporary = path;
    temporary += ".part";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.close();
        if (!out) {
            std::error_code ignored;
            std::filesystem::remove(temporary, ignored);
            throw std::runtime_error("Cannot write " + path.string());
        }
    }
    std::error_code error;
    std::filesystem::rename(temporary, path, error);
    if (error) {
        std::filesystem::remove(temporary, error);
        throw std::runtime_error("Cannot write " + path.string() + ": " + error.message());
    }
}

RgbaImage ReadPng(const std::filesystem::path& path) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&png, path.c_str()) == 0) {
        const std::string why = png.message;
        png_image_free(&png);
        throw std::runtime_error("Cannot read " + path.string() + ": " + why);
    }
    png.format = PNG_FORMAT_RGBA;
    RgbaImage image;
    image.width = static_cast<int>(png.width);
    image.height = static_cast<int>(png.height);
    image.pixels.resize(PNG_IMAGE_SIZE(png));
    if (png_image_finish_read(&png, nullptr, image.pixels.data(), 0, nullptr) == 0) {
        const std::string why = png.message;
        png_image_free(&png);
        throw std::runtime_error("Cannot read " + path.string() + ": " + why);
    }
    return image;
}

}  // namespace engine
