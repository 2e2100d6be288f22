/*
 * Turns pictures into PNG bytes and back through libpng's simplified API, with 8-bit RGBA as the
 * pixel layout in memory. Writing encodes the whole picture before the path is touched, so one
 * that cannot be encoded leaves an existing file alone. Failures reported by libpng become
 * std::runtime_error with its message.
 */
#include <png.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>

#include "platform/content/atomic_file.h"
#include "platform/render.h"

namespace engine {

std::string EncodePng(const RgbaImage& image) {
    // libpng gets a bare pointer, so a pixel buffer shorter than the size claims would be read
    // past its end.
    if (!image.wellFormed()) {
        throw std::runtime_error("Cannot encode a picture whose size and pixels disagree");
    }
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(image.width);
    png.height = static_cast<png_uint_32>(image.height);
    png.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    // This call stores nothing and only measures the encoded size; a row stride of 0 means tightly
    // packed rows.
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
    WriteFileAtomically(path, bytes.data(), bytes.size());
}

RgbaImage ReadPng(const std::filesystem::path& path) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&png, path.c_str()) == 0) {
        const std::string why = png.message;
        png_image_free(&png);
        throw std::runtime_error("Cannot read " + path.string() + ": " + why);
    }
    // Reading the header filled in the file's own format. Replacing it makes libpng convert to
    // four bytes per pixel, and PNG_IMAGE_SIZE below depends on it: a 2x3 file needs 24 bytes.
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
