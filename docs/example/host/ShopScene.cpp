/*
 * Drives the shop panel without a player. Construction prepares the device, the types and the
 * screen size, then builds the UI root from its template file. After that a caller opens the
 * panel, taps and takes screenshots, with Run in between, because a tap changes nothing on screen
 * until the engine steps.
 */
#include "ShopScene.h"

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "framework/RegisterFrameworkTypes.h"
#include "framework/ui/UIMgr.h"
#include "framework/ui/UIPanelBase.h"
#include "platform/template.h"
#include "platform/ui.h"

namespace {

constexpr double kFrameSeconds = 0.02;
constexpr int kScreenWidth = 1080;
constexpr int kScreenHeight = 1920;

std::string ReadText(const std::filesystem::path& path) {
    std::ifstream in(path);
    if (!in) {
        throw std::runtime_error("Cannot read " + path.string());
    }
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

engine::DeviceProfile ShopScene::Profile(const std::filesystem::path& dataFolder) {
    engine::DeviceProfile profile;
    profile.writableDataFolder = dataFolder.string();
    return profile;
}

ShopScene::ShopScene(const std::filesystem::path& dataFolder, const std::filesystem::path& uiRoot)
    : device_(Profile(dataFolder)) {
    // Before any content loads; the game's own types come with its module.
    RegisterAllTypes();
    engine::EventSystem::current().SetScreenSize(kScreenWidth, kScreenHeight);
    uiRoot_ = engine::Instantiate(*engine::Template::Parse("UIRoot", ReadText(uiRoot)));
}

bool ShopScene::Open(std::int32_t itemId) {
    const engine::Ref<UIPanelBase> panel = UIMgr::Instance()->ShowUI("ShopPanel", UI_LAYOT::UI1, 0);
    if (!panel) {
        return false;
    }
    // Goes into the std::any as std::int32_t, the exact type ShopPanel::Show casts back to;
    // another integer type would make that cast throw.
    panel->Show(itemId);
    return true;
}

void ShopScene::Close() {
    UIMgr::Instance()->CloseUI("ShopPanel", false);
}

void ShopScene::Run(double seconds) {
    // Half a frame of slack absorbs the rounding of the repeated sum: Run(1) stops near 0.99, so
    // it makes 50 steps and never a 51st.
    for (double passed = 0; passed < seconds - kFrameSeconds / 2; passed += kFrameSeconds) {
        engine_.Step(kFrameSeconds);
    }
}

void ShopScene::Tap(std::string_view button) {
    engine::EventSystem::current().Tap(button);
}

engine::DrawRecord ShopScene::Screenshot(const std::filesystem::path& png) {
    engine::DrawRecord record;
    engine::WritePng(engine::UiRenderer(engine_).Render(record), png);
    return record;
}
