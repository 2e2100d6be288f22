#pragma once
// The software renderer: draws every canvas of an engine (sorting order, masks, group alpha,
// images, sprites, text) into an RGBA picture at the screen size, and reads and writes PNG files.
// Textures, render targets, materials with shader passes, copies between them and recorded
// command buffers work on the same pictures, on the CPU.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/math.h"
#include "platform/render/command_buffer.h"
#include "platform/render/draw_record.h"
#include "platform/render/graphics.h"
#include "platform/render/material.h"
#include "platform/render/rgba_image.h"
#include "platform/render/texture.h"

namespace engine {

// Writes through a temporary file renamed into place, so a failed write leaves no file under
// path; throws std::runtime_error naming the path on failure.
void WritePng(const RgbaImage& image, const std::filesystem::path& path);
// The PNG file's bytes, in memory; throws std::runtime_error on failure.
std::string EncodePng(const RgbaImage& image);
// Throws std::runtime_error when the file is missing or not a PNG.
RgbaImage ReadPng(const std::filesystem::path& path);

class UiRenderer {
  public:
    explicit UiRenderer(Engine& engine);
    ~UiRenderer();
    UiRenderer(UiRenderer&&) noexcept;
    UiRenderer& operator=(UiRenderer&&) noexcept;

    Color background() const { return background_; }
    void SetBackground(Color color) { background_ = color; }

    // Lays the canvases out for the screen and draws them.
    RgbaImage Render();
    // The same picture, and record replaced by what it shows.
    RgbaImage Render(DrawRecord& record);
    // The same into picture, whose pixels are reused when it has the screen's size already; and
    // record, when given, replaced by what it shows.
    void RenderInto(RgbaImage& picture, DrawRecord* record = nullptr);

  private:
    struct Frame;

    Engine* engine_;
    Color background_{0, 0, 0, 1};
    // What a frame works with, kept so that the next frame allocates nothing.
    std::unique_ptr<Frame> frame_;
};

// Draws every frame in the frame's render phase while it lives; the player's screenshots.
class ScreenRecorder {
  public:
    explicit ScreenRecorder(Engine& engine);
    ~ScreenRecorder();
    ScreenRecorder(const ScreenRecorder&) = delete;
    ScreenRecorder& operator=(const ScreenRecorder&) = delete;

    const RgbaImage& lastFrame() const { return lastFrame_; }
    UiRenderer& renderer() { return renderer_; }

  private:
    Engine* engine_;
    UiRenderer renderer_;
    RgbaImage lastFrame_;
    ScopedFrameHook hook_;
};

}  // namespace engine
