#include <nlohmann/json.hpp>

#include "platform/ads/simulator.h"
#include "platform/engine.h"
#include "platform/template.h"
#include "platform/ui.h"

namespace engine::ads_detail {
namespace {

// Above every canvas the game draws.
constexpr int kTopMostOrder = 32767;

nlohmann::json Rect(std::vector<double> anchorMin, std::vector<double> anchorMax,
                    std::vector<double> position, std::vector<double> size) {
    // A braced list whose items are all pairs starting with a string becomes a JSON object. The
    // vector parameters keep each pair of numbers a plain array.
    return {{"kind", "rect"},
            {"anchorMin", anchorMin},
            {"anchorMax", anchorMax},
            {"anchoredPosition", position},
            {"sizeDelta", size}};
}

nlohmann::json Label(const std::string& name, const std::string& text, int fontSize,
                     nlohmann::json transform) {
    return {{"name", name},
            {"transform", std::move(transform)},
            {"components",
             {{{"type", "Text"},
               {"fields",
                {{"text", text},
                 {"fontSize", fontSize},
                 {"color", {1, 1, 1, 1}},
                 {"alignment", 4},
                 {"raycastTarget", false}}}}}}};
}

// The ad picture: a coloured full-screen image, a title, a label and the close button.
nlohmann::json ScreenTemplate(AdKind kind, const std::string& unit) {
    const bool rewarded = kind == AdKind::Rewarded;
    const nlohmann::json colour =
        rewarded ? nlohmann::json{0.13, 0.45, 0.75, 1} : nlohmann::json{0.75, 0.35, 0.13, 1};
    // BuildScreen finds the button by this name, so both places must change together.
    nlohmann::json closeButton = {
        {"name", "btnAdClose"},
        {"transform", Rect({1, 1}, {1, 1}, {-70, -70}, {100, 100})},
        {"components",
         {{{"type", "Image"}, {"fields", {{"color", {0, 0, 0, 0.7}}}}}, {{"type", "Button"}}}},
        {"children", {Label("Text", "X", 56, Rect({0, 0}, {1, 1}, {0, 0}, {0, 0}))}}};
    // Both text rows stretch between x anchors 0 and 1, so their width is relative: with a size of
    // -80, a 1080 wide parent gives a 1000 wide row.
    return {{"name", "AdScreen"},
            {"transform", Rect({0, 0}, {1, 1}, {0, 0}, {0, 0})},
            {"components",
             {{{"type", "Canvas"}, {"fields", {{"sortingOrder", kTopMostOrder}}}},
              {{"type", "Image"}, {"fields", {{"color", colour}}}}}},
            {"children",
             {Label("Title", rewarded ? "Rewarded ad" : "Advertisement", 72,
                    Rect({0, 0.5}, {1, 0.5}, {0, 120}, {-80, 120})),
              Label("Label", rewarded ? "Watch to earn your reward" : unit, 40,
                    Rect({0, 0.5}, {1, 0.5}, {0, -40}, {-80, 100})),
              closeButton}}};
}

void BuildScreen(AdKind kind, const std::string& unit, const std::function<void()>& onClose) {
    RegisterUiTypes();
    const Template made("AdScreen", ScreenTemplate(kind, unit));
    const Ref<GameObject> screen = Instantiate(made);
    Transform* close = screen->transform().Find("btnAdClose");
    const Ref<Button> button = close->gameObject().GetComponent<Button>();
    // The listener holds its own copies of the screen reference and onClose, since BuildScreen has
    // returned by the time of the tap.
    button->onClick.AddListener([screen, onClose] {
        Destroy(screen);
        onClose();
    });
}

}  // namespace

void PostAdScreen(AdKind kind, const std::string& unit, std::function<void()> onClose) {
    // Without a current engine no screen appears, and onClose is not called.
    Engine* engine = Engine::TryCurrent();
    if (engine == nullptr) {
        return;
    }
    // unit is copied into the closure, because the caller's string may be gone when the engine
    // runs it.
    engine->Post([kind, unit, onClose = std::move(onClose)] { BuildScreen(kind, unit, onClose); });
}

}  // namespace engine::ads_detail
