// A full phone screen of UI, all of it on screen: 1080 x 1920 pixels, 150 translucent rectangles
// and 50 labels of 40 characters. The UI renderer against cairo with pango drawing the same
// rectangles, colours and strings with the same font file into an image surface of that size,
// alternated in one run on one core, with the labels' text unchanged and new in every frame.

#include <benchmark/benchmark.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>
#include <sched.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "alternating_runs.h"
#include "platform/engine.h"
#include "platform/render.h"
#include "platform/ui.h"
#include "ratio_reporter.h"

namespace {

// Draws one generated screen through two renderers and prints how their frame times compare.
// Screen builds the canvas, cells and labels; a recorded render of it tells CairoScreen where each
// rectangle and label goes and what the labels say, so that render must come before the cairo side
// is made. AgainstCairo then alternates timed runs of both, while the BM_ functions time layout,
// rendering and whole frames of the UI side alone.
constexpr int kWidth = 1080;
constexpr int kHeight = 1920;
constexpr int kImages = 150;
constexpr int kTexts = 50;
constexpr int kCharsPerText = 40;  // 50 x 40 = 2,000 characters
constexpr int kFontSize = 20;
const engine::Color kTextColor{1, 1, 0.9f, 0.9f};

// Forty characters of words, varied by n so a new frame lays out new text.
std::string Line(int n) {
    // For n from 0 to 899999 the number has six digits and the level two, so the text has 35
    // characters and resize adds five dots: n = 0 gives "Gold 100000 gems and keys, level
    // 10.....". The fixed length keeps the amount of text equal from frame to frame.
    std::string line = "Gold " + std::to_string(100000 + n) + " gems and keys, level " +
                       std::to_string(10 + n % 90);
    line.resize(kCharsPerText, '.');
    return line;
}

// Seven shades repeat along the cells: i = 3 gives red 0.43, green 0.4, blue 0.57. Alpha stays
// below 1, so a cell has to be blended with what lies behind it.
engine::Color CellColor(int i) {
    const float shade = static_cast<float>(i % 7) / 7.0f;
    return {shade, 0.4f, 1 - shade, 0.8f};
}

// A grid filling the screen, under parent.
engine::Ref<engine::GameObject> Grid(const char* name, engine::GameObject& parent,
                                     engine::Vector2 cell, engine::Vector2 spacing) {
    auto grid = engine::GameObject::Create(name, &parent.transform(), engine::TransformKind::Rect);
    auto& rect = static_cast<engine::RectTransform&>(grid->transform());
    rect.SetAnchorMin({0, 0});
    rect.SetAnchorMax({1, 1});
    rect.SetSizeDelta({0, 0});
    auto layout = grid->AddComponent<engine::GridLayoutGroup>();
    layout->SetCellSize(cell);
    layout->SetSpacing(spacing);
    return grid;
}

// A shop-like screen: a grid of 10 x 15 coloured cells and, over it, two columns of 25 labels.
struct Screen {
    // Declared before labels, so the engine outlives the references to its objects.
    engine::Engine engine;
    std::vector<engine::Ref<engine::Text>> labels;

    Screen() {
        engine::EventSystem::current().SetScreenSize(kWidth, kHeight);
        auto canvas = engine::GameObject::Create("Canvas", nullptr, engine::TransformKind::Rect);
        canvas->AddComponent<engine::Canvas>();
        auto scaler = canvas->AddComponent<engine::CanvasScaler>();
        scaler->SetUiScaleMode(engine::ScaleMode::ScaleWithScreenSize);
        scaler->SetReferenceResolution({kWidth, kHeight});
        // Ten columns take 10 x 100 + 9 x 8 = 1,072 of 1,080 pixels, and fifteen rows 15 x 120 +
        // 14 x 8 = 1,912 of 1,920. Cells one pixel wider would need 1,082, and the tenth column
        // would no longer fit.
        auto cells = Grid("Cells", *canvas, {100, 120}, {8, 8});
        for (int i = 0; i < kImages; ++i) {
            auto cell = engine::GameObject::Create("Cell", &cells->transform(),
                                                   engine::TransformKind::Rect);
            cell->AddComponent<engine::Image>()->SetColor(CellColor(i));
        }
        // Two columns fill the width exactly, 2 x 530 + 20 = 1,080, and 25 rows take 25 x 60 + 24
        // x 16 = 1,884 of 1,920.
        auto rows = Grid("Labels", *canvas, {530, 60}, {20, 16});
        for (int i = 0; i < kTexts; ++i) {
            auto cell = engine::GameObject::Create("Label", &rows->transform(),
                                                   engine::TransformKind::Rect);
            auto text = cell->AddComponent<engine::Text>();
            text->SetFontSize(kFontSize);
            text->SetColor(kTextColor);
            text->SetText(Line(i));
            labels.push_back(text);
        }
        engine.Step(1.0 / 60);
    }

    void SetTexts(int frame) {
        for (std::size_t i = 0; i < labels.size(); ++i) {
            // At frame 5 label 0 gets the text label 1 had at frame 4, so no label keeps its own
            // text from one frame to the next. Frame 0 would repeat the constructor's texts, which
            // is why the callers count from 1.
            labels[i]->SetText(Line(frame + static_cast<int>(i)));
        }
    }

    void Relayout(int frame) {
        SetTexts(frame);
        engine::EventSystem::current().LayoutNow();
        for (auto& label : labels) {
            benchmark::DoNotOptimize(label->layout().quads.size());
        }
    }
};

// The font file the renderer draws "Arial.ttf" with.
std::string SansFontFile() {
    for (const char* path : {"/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf",
                             "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf",
                             "/usr/share/fonts/liberation/LiberationSans-Regular.ttf"}) {
        if (std::filesystem::is_regular_file(path)) {
            return path;
        }
    }
    return {};
}

// Lets unique_ptr hold any GObject. Deleting gives up one reference; the object itself goes when
// its last holder lets go.
struct GObjectUnref {
    void operator()(void* object) const { g_object_unref(object); }
};
template <class T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

// The same screen drawn by cairo and pango as their users draw one: an image surface kept from
// frame to frame, one pango layout a label, the font file added to fontconfig as an app font.
class CairoScreen {
  public:
    struct Box {
        double x, y, width, height;  // from the top left, as cairo counts
        engine::Color color;
    };

    // The rectangles and labels where the UI renderer's record puts them.
    explicit CairoScreen(const engine::DrawRecord& record) {
        // FcInitLoadConfig reads the configuration without loading fonts, so the file added next
        // does not compete with installed ones.
        config_ = FcInitLoadConfig();
        FcConfigAppFontAddFile(config_, reinterpret_cast<const FcChar8*>(SansFontFile().c_str()));
        fontMap_.reset(pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT));
        pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(fontMap_.get()), config_);
        surface_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
        cr_ = cairo_create(surface_);
        context_.reset(pango_font_map_create_context(fontMap_.get()));
        pango_cairo_update_context(cr_, context_.get());
        PangoFontDescription* font = pango_font_description_from_string("Liberation Sans");
        // An absolute size counts in device units, here 20 pixels as 20 x 1,024 Pango units; a
        // plain size would count in points.
        pango_font_description_set_absolute_size(font, kFontSize * PANGO_SCALE);
        int image = 0;
        for (const engine::DrawnElement& element : record.elements) {
            // The record counts y from the bottom: an element reaching from 1,800 to 1,920 on a
            // screen 1,920 high starts at 0 for cairo. Colours are not read from the record; image
            // n takes CellColor(n), which relies on images being recorded in the order Screen made
            // them.
            const Box box{element.rect.x, record.screenHeight - element.rect.max().y,
                          element.rect.width, element.rect.height,
                          element.kind == engine::DrawnElement::Kind::Image ? CellColor(image++)
                                                                            : kTextColor};
            if (element.kind == engine::DrawnElement::Kind::Image) {
                boxes_.push_back(box);
                continue;
            }
            // The reference holds only until the next emplace_back, which may move the elements.
            // Each layout is added along with its box in labels_, so one index serves both.
            GObjectPtr<PangoLayout>& layout =
                layouts_.emplace_back(pango_layout_new(context_.get()));
            pango_layout_set_font_description(layout.get(), font);
            pango_layout_set_width(layout.get(), static_cast<int>(box.width * PANGO_SCALE));
            pango_layout_set_wrap(layout.get(), PANGO_WRAP_WORD);
            pango_layout_set_text(layout.get(), element.text.c_str(), -1);
            labels_.push_back(box);
        }
        pango_font_description_free(font);
    }
    ~CairoScreen() {
        // Users go before what they use, from the layouts down to the font configuration. The
        // smart pointers are emptied by hand because members are otherwise released after this
        // body, later than the raw handles freed in it.
        layouts_.clear();
        context_.reset();
        cairo_destroy(cr_);
        cairo_surface_destroy(surface_);
        fontMap_.reset();
        FcConfigDestroy(config_);
    }
    CairoScreen(const CairoScreen&) = delete;
    CairoScreen& operator=(const CairoScreen&) = delete;

    std::size_t labels() const { return layouts_.size(); }
    // Pango lays out the new text when it is next needed, so that cost falls in Draw.
    void SetText(std::size_t label, const std::string& text) {
        pango_layout_set_text(layouts_[label].get(), text.c_str(), -1);
    }

    void Draw() {
        // The surface still holds the last frame, so opaque black replaces it first; otherwise the
        // translucent shapes would pile up. OVER has to be back before the boxes are filled, as
        // SOURCE would overwrite pixels instead of blending.
        cairo_set_operator(cr_, CAIRO_OPERATOR_SOURCE);
        cairo_set_source_rgba(cr_, 0, 0, 0, 1);
        cairo_paint(cr_);
        cairo_set_operator(cr_, CAIRO_OPERATOR_OVER);
        for (const Box& box : boxes_) {
            SetColor(box.color);
            cairo_rectangle(cr_, box.x, box.y, box.width, box.height);
            cairo_fill(cr_);
        }
        for (std::size_t i = 0; i < layouts_.size(); ++i) {
            SetColor(labels_[i].color);
            cairo_move_to(cr_, labels_[i].x, labels_[i].y);
            pango_cairo_show_layout(cr_, layouts_[i].get());
        }
        cairo_surface_flush(surface_);
        benchmark::DoNotOptimize(cairo_image_surface_get_data(surface_));
    }

  private:
    void SetColor(const engine::Color& c) { cairo_set_source_rgba(cr_, c.r, c.g, c.b, c.a); }

    FcConfig* config_ = nullptr;
    GObjectPtr<PangoFontMap> fontMap_;
    GObjectPtr<PangoContext> context_;
    cairo_surface_t* surface_ = nullptr;
    cairo_t* cr_ = nullptr;
    std::vector<Box> boxes_;
    std::vector<Box> labels_;
    std::vector<GObjectPtr<PangoLayout>> layouts_;
};

// Keeps this thread, the only one either side draws on, on the core it runs on now.
void StayOnThisCore() {
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(sched_getcpu(), &one);
    sched_setaffinity(0, sizeof one, &one);
}

// Times come in seconds: 0.004 against 0.005 prints as 4.00 ms against 5.00 ms, ratio 0.80, which
// a bar of 1.0 lets through.
void Report(BarVerdicts& verdicts, const char* what, double subject, double peer, double bar) {
    const double ratio = subject / peer;
    std::printf("%s: %.2f ms against %.2f ms a frame, ratio %.2f (bar: at most %.2f)", what,
                subject * 1e3, peer * 1e3, ratio, bar);
    verdicts.Print(ratio <= bar);
}

constexpr int kFramesPerRun = 5;
constexpr int kRuns = 61;

// The screen drawn kFramesPerRun times a run by each side, alternated; with newText, every label
// of both gets new text before each frame.
void AgainstCairo(BarVerdicts& verdicts, const char* what, bool newText) {
    Screen screen;
    engine::UiRenderer renderer(screen.engine);
    engine::DrawRecord record;
    engine::RgbaImage picture = renderer.Render(record);
    CairoScreen cairo(record);
    // Both sides have to draw the same 150 + 50 = 200 elements, or the ratio would compare
    // different work.
    if (cairo.labels() != kTexts || record.elements.size() != kImages + kTexts) {
        verdicts.NotMeasured(what, "the screen does not hold its rectangles and labels");
        return;
    }
    // Each side counts its own frames, so both go through the same texts from frame 1 on, however
    // their runs alternate. Setting the texts is timed on both sides.
    int subjectFrame = 0;
    int peerFrame = 0;
    auto [ours, theirs] = Compare(
        kRuns,
        [&] {
            for (int i = 0; i < kFramesPerRun; ++i) {
                if (newText) {
                    screen.SetTexts(++subjectFrame);
                }
                renderer.RenderInto(picture);
                benchmark::DoNotOptimize(picture.pixels.data());
            }
        },
        [&] {
            for (int i = 0; i < kFramesPerRun; ++i) {
                if (newText) {
                    ++peerFrame;
                    for (std::size_t label = 0; label < cairo.labels(); ++label) {
                        cairo.SetText(label, Line(peerFrame + static_cast<int>(label)));
                    }
                }
                cairo.Draw();
            }
        });
    Report(verdicts, what, ours / kFramesPerRun, theirs / kFramesPerRun, 1.0);
}

void BM_UiLayoutNewText(benchmark::State& state) {
    Screen screen;
    // Raised before each use, so the first iteration lays out frame 1, whose texts differ from
    // those the constructor set.
    int frame = 0;
    for (auto _ : state) {
        screen.Relayout(++frame);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_UiLayoutNewText)->Apply(Repeated)->Unit(benchmark::kMillisecond);

void BM_UiRender(benchmark::State& state) {
    Screen screen;
    engine::UiRenderer renderer(screen.engine);
    // One picture serves all iterations, whereas BM_UiRenderWithRecord gets a new one from each
    // Render call.
    engine::RgbaImage picture;
    for (auto _ : state) {
        renderer.RenderInto(picture);
        benchmark::DoNotOptimize(picture.pixels.data());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_UiRender)->Apply(Repeated)->Unit(benchmark::kMillisecond);

// The same picture with its record of every drawn element, as the player's screenshots take it.
void BM_UiRenderWithRecord(benchmark::State& state) {
    Screen screen;
    engine::UiRenderer renderer(screen.engine);
    engine::DrawRecord record;
    for (auto _ : state) {
        engine::RgbaImage picture = renderer.Render(record);
        benchmark::DoNotOptimize(picture.pixels.data());
        benchmark::DoNotOptimize(record.elements.data());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_UiRenderWithRecord)->Apply(Repeated)->Unit(benchmark::kMillisecond);

void BM_UiFrameWithNewTextAndDrawing(benchmark::State& state) {
    Screen screen;
    engine::ScreenRecorder recorder(screen.engine);
    int frame = 0;
    for (auto _ : state) {
        screen.Relayout(++frame);
        // The picture is read after this step, so an iteration covers new text, layout and a whole
        // engine frame.
        screen.engine.Step(1.0 / 60);
        benchmark::DoNotOptimize(recorder.lastFrame().pixels.data());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_UiFrameWithNewTextAndDrawing)->Apply(Repeated)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // Pinning comes first so that the benchmarks and both sides of the comparison run on one core.
    // The lambda runs after the benchmarks and takes its own timings, so a filter on the command
    // line narrows the BM_ functions but not the two comparisons.
    StayOnThisCore();
    return RunBenchmarksWithRatios(argc, argv, [](const RatioReporter&, BarVerdicts& verdicts) {
        AgainstCairo(verdicts, "1080 x 1920 screen, unchanged text, against cairo + pango", false);
        AgainstCairo(verdicts, "1080 x 1920 screen, new text each frame, against cairo + pango",
                     true);
    });
}
