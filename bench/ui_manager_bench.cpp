// Showing a panel through UIMgr: reopening a closed panel, which waits hidden for reuse, against
// showing it for the first time, which reads its bundle from disk and builds it from its
// template. Each iteration is one show and one frame; both are measured in the same run, beside
// a frame of the same screen with the panel already open.

#include <benchmark/benchmark.h>

#include <unistd.h>
#include <filesystem>
#include <optional>
#include <string>

#include "framework/assets/AssetMgr.h"
#include "framework/ui/RegisterUiFrameworkTypes.h"
#include "framework/ui/UIMgr.h"
#include "framework/ui/UIPanelBase.h"
#include "platform/content.h"
#include "platform/device.h"
#include "platform/engine.h"
#include "ratio_reporter.h"

namespace {

// Times UIMgr's ShowUI on a panel built from generated JSON. PanelScreen writes the bundle into a
// temporary data folder, then sets up the device, the engine, the registered types and the UI
// root; each benchmark makes its own and drives UIMgr through it. The panel goes by two spellings
// that have to stay in step: BenchPanel for the type and ShowUI, benchpanel for the bundle, asset
// and template.
constexpr double kFrame = 1.0 / 60;

// The empty overrides keep work of the panel's own out of the timings, which leaves the
// framework's share.
class BenchPanel : public UIPanelBase {
  public:
    std::string UIPanelName() const override { return "BenchPanel"; }
    void RegisterEvent() override {}
    void RemoveEvent() override {}
    void Show(const std::any&) override {}
    void OnPhoneClickBack() override {}

  protected:
    void OnAwake() override {}
    void OnStart() override {}
    void OnBeforOnDestroy() override {}
    void RegisterBtnClick() override {}
};

// A shop-like panel: a background, a title and a grid of 24 priced items.
std::string PanelJson() {
    std::string items;
    for (int i = 0; i < 24; ++i) {
        // Items after the first get a leading comma, as JSON allows none after the last. Each item
        // brings one child, so with the panel, title and grid the template holds 3 + 24 x 2 = 51
        // objects.
        items += std::string(i == 0 ? "" : ",") + R"({"name": "Item)" + std::to_string(i) +
                 R"(", "transform": {"kind": "rect", "sizeDelta": [200, 200]},
              "components": [{"type": "Image"}, {"type": "Button"}],
              "children": [{"name": "Price", "transform": {"kind": "rect"},
                            "components": [{"type": "Text", "fields": {"text": "1,200"}}]}]})";
    }
    return R"({"name": "benchpanel", "transform": {"kind": "rect", "sizeDelta": [1080, 1920]},
      "components": [{"type": "Image"}, {"type": "BenchPanel"}],
      "children": [{"name": "Title", "transform": {"kind": "rect"},
                    "components": [{"type": "Text", "fields": {"text": "Shop"}}]},
                   {"name": "Grid", "transform": {"kind": "rect", "sizeDelta": [1000, 1600]},
                    "components": [{"type": "GridLayoutGroup"}], "children": [)" +
           items + "]}]}";
}

// A data folder holding the panel's bundle, and a screen with the UI root on it.
class PanelScreen {
  public:
    PanelScreen() {
        std::filesystem::create_directories(folder_ / "DownLoad/AssetBundles/Panel");
        engine::ZipWriter bundle;
        bundle.Add("manifest.json",
                   R"({"assets": [{"name": "benchpanel", "type": "template",
                                   "entry": "benchpanel.json"}]})");
        bundle.Add("benchpanel.json", PanelJson());
        bundle.Write(folder_ / "DownLoad/AssetBundles/Panel/benchpanel.bytes");
        engine::DeviceProfile profile;
        profile.writableDataFolder = folder_.string();
        device_.emplace(profile);
        engine_.emplace();

        RegisterUiFrameworkTypes();
        // The template names its components by string, so BenchPanel is registered before a show
        // builds the template.
        auto panel = engine::TypeRegistry::Instance().Register<BenchPanel>("BenchPanel");
        UIPanelBase::RegisterPanelFields(panel);
        MakeRoot();
        AssetMgr::Instance();
    }
    ~PanelScreen() {
        // Emptied by hand, engine before device, so both are gone when their folder is deleted;
        // left to the members' own destruction they would go after it.
        engine_.reset();
        device_.reset();
        std::filesystem::remove_all(folder_);
    }

    engine::Engine& engine() { return *engine_; }
    UIMgr& mgr() { return *UIMgr::Instance(); }

  private:
    // The UI root as the sample game's template has it.
    static void MakeRoot() {
        auto root = engine::GameObject::Create("UIRoot", nullptr, engine::TransformKind::Rect);
        root->AddComponent<engine::Canvas>();
        auto scaler = root->AddComponent<engine::CanvasScaler>();
        scaler->SetUiScaleMode(engine::ScaleMode::ScaleWithScreenSize);
        scaler->SetReferenceResolution({1080, 1920});
        for (const char* name : {"Touch", "UI0", "UI1", "UI2", "UI3", "UI4", "Tip", "UIHide"}) {
            auto container =
                engine::GameObject::Create(name, &root->transform(), engine::TransformKind::Rect);
            // Compared as strings, since comparing two char pointers would compare addresses. Only
            // UIHide starts inactive.
            container->SetActive(std::string(name) != "UIHide");
        }
        root->AddComponent<UIMgr>();
    }

    // The name is unique to the process, not to the object, so two PanelScreens must not be alive
    // at once: the first one destroyed would delete the other's files.
    std::filesystem::path folder_ =
        std::filesystem::temp_directory_path() / ("ui_manager_bench_" + std::to_string(::getpid()));
    std::optional<engine::ScopedDevice> device_;
    std::optional<engine::Engine> engine_;
};

void BM_ShowReusedPanel(benchmark::State& state) {
    PanelScreen screen;
    // This show loads and builds the panel outside the loop and Close leaves it for reuse, so the
    // first timed show is already a reopening.
    screen.mgr().ShowUI("BenchPanel", UI_LAYOT::UI0, 0)->Close();
    for (auto _ : state) {
        auto panel = screen.mgr().ShowUI("BenchPanel", UI_LAYOT::UI0, 0);
        screen.engine().Step(kFrame);
        state.PauseTiming();
        panel->Close();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ShowReusedPanel)->Apply(Repeated)->Unit(benchmark::kMicrosecond);

void BM_ShowPanelFirstTime(benchmark::State& state) {
    PanelScreen screen;
    for (auto _ : state) {
        auto panel = screen.mgr().ShowUI("BenchPanel", UI_LAYOT::UI0, 0);
        screen.engine().Step(kFrame);
        state.PauseTiming();
        // Back to where nothing of the panel is loaded.
        screen.mgr().CloseAllUIPanel();
        AssetMgr::UnLoadAsset("benchpanel", true);
        // Whatever closing and unloading leave for the next frame runs here, untimed, rather than
        // in the next iteration's show.
        screen.engine().Step(kFrame);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ShowPanelFirstTime)->Apply(Repeated)->Unit(benchmark::kMicrosecond);

void BM_FrameWithThePanelOpen(benchmark::State& state) {
    PanelScreen screen;
    // Shown once before the loop, so the frame alone is timed, a part the other two benchmarks
    // also contain.
    screen.mgr().ShowUI("BenchPanel", UI_LAYOT::UI0, 0);
    for (auto _ : state) {
        screen.engine().Step(kFrame);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FrameWithThePanelOpen)->Apply(Repeated)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    return RunBenchmarksWithRatios(
        argc, argv, [](const RatioReporter& reporter, BarVerdicts& verdicts) {
            // A null bar prints the ratio without a verdict, so these lines cannot fail the run.
            // The names have to equal the benchmark functions' names, the keys RatioReporter
            // stores; if a filter leaves one out, the line says "not measured in this run".
            // Medians of 900 and 300 microseconds would print as 900000.00 ns against 300000.00
            // ns, ratio 3.00.
            PrintRatio(reporter, verdicts,
                       "Showing a panel for the first time vs. reopening a closed one",
                       "BM_ShowPanelFirstTime", "BM_ShowReusedPanel", nullptr);
            PrintRatio(reporter, verdicts,
                       "Reopening a closed panel and its frame vs. a frame with the panel open",
                       "BM_ShowReusedPanel", "BM_FrameWithThePanelOpen", nullptr);
        });
}
