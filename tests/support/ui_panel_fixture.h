/*
 * Builds small panel bundles once, points the device's data folder at them, and gives each test a
 * fresh engine with the UI root instantiated in it. Templates name RecordingPanel as their
 * component, so showing one through UIMgr leaves a trail of calls in a journal that all its
 * instances share. The journal and the hook are static and outlive a test, which is why the
 * fixture resets them before anything is shown. Types have to be registered before the root
 * template is instantiated.
 */
#pragma once
// The UI root from the sample game's template, with panels loaded by UIMgr from bundles that the
// content builder made from small templates. RecordingPanel notes every call the manager makes.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "framework/assets/AssetMgr.h"
#include "framework/ui/RegisterUiFrameworkTypes.h"
#include "framework/ui/UIMgr.h"
#include "framework/ui/UIPanelBase.h"
#include "platform/engine.h"
#include "platform/template.h"
#include "platform/ui.h"
#include "support/content_fixture.h"
#include "support/temp_dir.h"
#include "support/test_paths.h"

namespace test_support {

class RecordingPanel : public UIPanelBase {
  public:
    // One list for all panels, so the order of calls across several panels can be checked, such as
    // one going out before another shows.
    static inline std::vector<std::string> journal;
    // Run by RegisterEvent after its note, as a panel that starts its routines there.
    static inline std::function<void(RecordingPanel&)> onRegisterEvent;

    // The strings are the keys that the templates use under "fields", so renaming one here means
    // changing PanelTemplate and the templates in Build as well.
    static void RegisterType() {
        auto type = engine::TypeRegistry::Instance()
                        .Register<RecordingPanel>("RecordingPanel")
                        .Field("m_Name", &RecordingPanel::m_Name)
                        .Field("m_Button", &RecordingPanel::m_Button)
                        .Field("m_IndexButton", &RecordingPanel::m_IndexButton);
        RegisterPanelFields(type);
    }

    std::string UIPanelName() const override { return m_Name; }
    void RegisterEvent() override {
        Note("RegisterEvent");
        if (onRegisterEvent) {
            onRegisterEvent(*this);
        }
    }
    void RemoveEvent() override { Note("RemoveEvent"); }
    void Show(const std::any& obj) override {
        Note("Show");
        shown = obj;
    }
    void OnPhoneClickBack() override { Note("Back"); }
    void ViewOut() override { Note("ViewOut"); }
    // Unlike ViewOut, which is just noted, this goes on to the base class after the note.
    void ViewGoBack(const std::string& panelName) override {
        Note("ViewGoBack " + panelName);
        UIPanelBase::ViewGoBack(panelName);
    }

    // The protected helpers, for the tests.
    using UIPanelBase::PlayButtonAudio;

    std::string m_Name = "Shop";
    engine::Ref<engine::Button> m_Button;
    engine::Ref<engine::Button> m_IndexButton;
    std::any shown;
    int clicks = 0;
    int indexClicks = 0;

  protected:
    void OnAwake() override {}
    void OnStart() override { Note("Start"); }
    void OnBeforOnDestroy() override { Note("Destroyed"); }
    // Either button may be unset, as "shop" gives no m_IndexButton. In "bag" both fields refer to
    // the same button, so both handlers are registered on it. indexClicks sums the index instead
    // of counting calls: two calls with 7 leave 14.
    void RegisterBtnClick() override {
        if (m_Button) {
            RegBtnClick(m_Button, [this](engine::Transform&) { ++clicks; });
        }
        if (m_IndexButton) {
            RegBtnClick(
                m_IndexButton, [this](engine::Transform&, int i) { indexClicks += i; }, 7);
        }
    }

    // Puts the panel's current name first, so ViewGoBack("Shop") on the bag panel is listed as
    // "Bag ViewGoBack Shop".
    void Note(const std::string& what) { journal.push_back(m_Name + " " + what); }
};

// A panel template: a full-screen panel with one button named name + "Button", and more panel
// fields and children when given.
inline std::string PanelTemplate(const std::string& name, const std::string& extraFields = "",
                                 const std::string& extraChildren = "") {
    // The pieces are pasted in unescaped behind existing entries, so extraFields and extraChildren
    // must each start with a comma, and name must not need JSON escaping.
    return R"({"name": ")" + name + R"(", "transform": {"kind": "rect", "sizeDelta": [1080, 1920]},
  "components": [{"type": "RecordingPanel", "fields": {"m_Name": ")" +
           name + R"(", "m_Button": {"ref": "btn"})" + extraFields + R"(}}],
  "children": [{"name": ")" +
           name + R"(Button", "id": "btn",
                "transform": {"kind": "rect", "sizeDelta": [200, 100]},
                "components": [{"type": "Image"}, {"type": "Button"}]})" +
           extraChildren + "]}";
}

// The panel bundles, built once per test program.
class PanelContent {
  public:
    // The first call does the build and later ones reuse it. The temporary folder lives until the
    // program exits.
    static const PanelContent& Get() {
        static const PanelContent content;
        return content;
    }
    std::filesystem::path dataFolder() const {
        return built_.serverFolder / "Android/StreamingAssets";
    }

  private:
    // Build runs while this object is still being constructed and uses temp_, so temp_ must stay
    // declared before built_.
    PanelContent() : built_(Build()) {}

    content_builder::BuildOutput Build() const {
        const std::vector<std::pair<std::string, std::string>> templates = {
            {"shop", PanelTemplate("Shop")},
            {"bag", PanelTemplate("Bag", R"(, "m_IndexButton": {"ref": "btn"})")},
            {"tip",
             PanelTemplate("Tip", R"(, "SHOW_ANI": {"ref": "show"}, "HIDE_ANI": {"ref": "hide"})",
                           R"(, {"name": "ShowAni", "id": "show"},
                                     {"name": "HideAni", "id": "hide", "active": false})")},
            // No panel component on it.
            {"plain", R"({"name": "Plain", "transform": {"kind": "rect"}})"},
            // A field naming an object the template does not have.
            {"broken", R"({"name": "Broken", "components": [{"type": "RecordingPanel",
                 "fields": {"m_Button": {"ref": "nowhere"}}}]})"},
        };
        std::string bundles;
        // Each template becomes a source file and a bundle with one asset: "shop" gives
        // templates/shop.json and DownLoad/AssetBundles/Panel/shop.bytes. The comma goes before
        // every entry but the first.
        for (const auto& [name, text] : templates) {
            temp_.Write("source/templates/" + name + ".json", text);
            bundles += std::string(bundles.empty() ? "" : ",") +
                       R"({"file": "DownLoad/AssetBundles/Panel/)" + name +
                       R"(.bytes", "assets": [{"name": ")" + name +
                       R"(", "type": "template", "source": "templates/)" + name + R"(.json"}]})";
        }
        // The common click sound.
        std::filesystem::create_directories(temp_ / "source/audio");
        // copy_file creates no folders, hence the line above. It throws if the fixture sound is
        // missing, which ends the build.
        std::filesystem::copy_file(
            test_paths::SourceDir() / "tests/fixtures/content/audio/click.wav",
            temp_ / "source/audio/click.wav");
        // Starts with a comma because the loop has already added the panel entries.
        bundles += R"(,{"file": "DownLoad/AssetBundles/Audio/uibuttonclick.bytes",
                       "assets": [{"name": "uibuttonclick", "type": "sound",
                                   "source": "audio/click.wav"}]})";
        temp_.Write("source/content.json", R"({"version": "1.0.0", "bundles": [)" + bundles + "]}");
        return content_builder::Build(temp_ / "source", temp_ / "built", TestSigningKey());
    }

    TempDir temp_;
    content_builder::BuildOutput built_;
};

// Takes a path relative to the repository's root. A file that cannot be opened gives an empty
// string, not an error.
inline std::string ReadSourceFile(const std::string& relative) {
    std::ifstream in(test_paths::SourceDir() / relative);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class UiPanelTest : public ::testing::Test {
  protected:
    UiPanelTest() {
        RegisterUiFrameworkTypes();
        RecordingPanel::RegisterType();
        // Clears what the previous test left. A hook kept from it could refer to locals that no
        // longer exist.
        RecordingPanel::journal.clear();
        RecordingPanel::onRegisterEvent = nullptr;
        UIMgr::CanCallPhoneBack = true;
        events.SetScreenSize(1080, 1920);
        uiRoot = engine::Instantiate(*rootTemplate);
        AssetMgr::Instance();
    }

    // Static because it runs in the initializer of device, before the other members exist. The
    // first test to get here also triggers the bundle build.
    static engine::DeviceProfile Profile() {
        engine::DeviceProfile profile;
        profile.writableDataFolder = PanelContent::Get().dataFolder().string();
        return profile;
    }

    // Frames of 20 ms, so that 0.2 s and 0.4 s are whole frames.
    void Frames(int count) {
        for (int i = 0; i < count; ++i) {
            engine.Step(0.02);
        }
    }

    // Runs 20 ms frames until done holds, at most limit of them.
    template <class Done>
    bool FramesUntil(Done done, int limit = 1000) {
        // The condition is checked before each frame, so none runs if it already holds. The
        // default limit amounts to 20 s of engine time.
        for (int i = 0; i < limit && !done(); ++i) {
            engine.Step(0.02);
        }
        // Asks once more, so a condition met by the very last frame still counts. done must
        // therefore bear being called again.
        return done();
    }

    // Meant for templates that carry a RecordingPanel, as the cast to a reference throws
    // std::bad_cast for a panel of another class.
    RecordingPanel& Show(const std::string& name, UI_LAYOT layer = UI_LAYOT::UI0) {
        auto panel = mgr().ShowUI(name, layer, 0);
        EXPECT_TRUE(panel) << name;
        return dynamic_cast<RecordingPanel&>(*panel);
    }

    UIMgr& mgr() { return *UIMgr::Instance(); }

    // Members are built in this order and destroyed in reverse: the device profile is in place
    // before the engine starts, and outlasts it.
    engine::ScopedDevice device{Profile()};
    engine::Engine engine;
    engine::EventSystem& events = engine::EventSystem::current();
    std::unique_ptr<engine::Template> rootTemplate =
        engine::Template::Parse("UIRoot", ReadSourceFile("game/templates/UIRoot.json"));
    // Empty until the constructor body fills it, after the types are registered.
    engine::Ref<engine::GameObject> uiRoot;
};

}  // namespace test_support
