#pragma once
// The shop example run headless, as a test of the game's own panel would run it: a device whose
// writable data folder holds the built content, the engine's and the framework's types
// registered, the engine stepped frame by frame, the UI root, the shop panel shown through UIMgr,
// and screenshots with the record of what they show. The game's module is loaded before.

#include <cstdint>
#include <filesystem>
#include <string_view>

#include "platform/device.h"
#include "platform/engine.h"
#include "platform/render.h"
#include "platform/scene.h"

class ShopScene {
  public:
    // dataFolder holds "DownLoad/..." as the content builder's server folder does; uiRoot is
    // the UI root's template file.
    ShopScene(const std::filesystem::path& dataFolder, const std::filesystem::path& uiRoot);

    // Shows the shop panel for the item of that ID; false when UIMgr has no such panel.
    bool Open(std::int32_t itemId);
    // Closes the shop panel when it is the current one.
    void Close();
    // Frames of 20 ms until that many seconds have passed.
    void Run(double seconds);
    // A tap on the button of that name, delivered in the next frame.
    void Tap(std::string_view button);
    // Draws the screen into the PNG file and answers what it drew.
    engine::DrawRecord Screenshot(const std::filesystem::path& png);

  private:
    static engine::DeviceProfile Profile(const std::filesystem::path& dataFolder);

    engine::ScopedDevice device_;
    engine::Engine engine_;
    engine::Ref<engine::GameObject> uiRoot_;
};
