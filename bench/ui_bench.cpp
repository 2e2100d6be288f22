// A full phone screen of UI: 1080 x 1920 pixels, 200 elements, 2,000 characters of text. Frame
// costs of layout and of drawing, against the bare cost of filling and copying a frame buffer of
// that size, measured in the same run.

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/render.h"
#include "platform/ui.h"
#include "ratio_reporter.h"

namespace {

constexpr int kWidth = 1080;
constexpr int kHeight = 1920;
constexpr int kImages = 150;
constexpr int kTexts = 50;
constexpr int kCharsPerText = 40;  // 50 x 40 = 2,000 characters

// Forty characters of words, varied by n so a new frame lays out new text.
std::string Line(int n) {
    std::string line = "Gold " + std::to_string(100000 + n) + " gems and keys, level " +
                       std::to_string(10 + n % 90);
    line.resize(kCharsPerText, '.');
    return line;
}

// A screen of panels: a grid of 150 coloured cells and 50 labels, as a shop or a list would be.
struct Screen {
    engine::Engine engine;
    std::vector<engine::Ref<engine::Text>> labels;

    Screen() {
        engine::EventSystem::current().SetScreenSize(kWidth, kHeight);
        auto canvas = engine::GameObject::Create("Canvas", nullptr, engine::TransformKind::Rect);
        canvas->AddComponent<engine::Canvas>();
        auto scaler = canvas->AddComponent<engine::CanvasScaler>();
        scaler->SetUiScaleMode(engine::ScaleMode::ScaleWithScreenSize);
        scaler->SetReferenceResolution({1080, 1920});
        auto grid =
            engine::GameObject::Create("Grid", &canvas->transform(), engine::TransformKind::Rect);
        auto& gridRect = static_cast<engine::RectTransform&>(grid->transform());
        gridRect.SetAnchorMin({0, 0});
        gridRect.SetAnchorMax({1, 1});
        gridRect.SetSizeDelta({0, 0});
        auto layout = grid->AddComponent<engine::GridLayoutGroup>();
        layout->SetCellSize({200, 90});
        layout->SetSpacing({15, 15});
        for (int i = 0; i < kImages + kTexts; ++i) {
            auto cell =
                engine::GameObject::Create("Cell", &grid->transform(), engine::TransformKind::Rect);
            if (i % 4 == 3 && static_cast<int>(labels.size()) < kTexts) {
                auto text = cell->AddComponent<engine::Text>();
                text->SetFontSize(20);
                text->SetText(Line(i));
                labels.push_back(text);
            } else {
                const float shade = static_cast<float>(i % 7) / 7.0f;
                cell->AddComponent<engine::Image>()->SetColor({shade, 0.4f, 1 - shade, 0.8f});
            }
        }
        engine.Step(1.0 / 60);
    }

    void Relayout(int frame) {
        for (std::size_t i = 0; i < labels.size(); ++i) {
            labels[i]->SetText(Line(frame + static_cast<int>(i)));
        }
        engine::EventSystem::current().LayoutNow();
        for (auto& label : labels) {
            benchmark::DoNotOptimize(label->layout().quads.size());
        }
    }
};

void BM_UiLayoutNewText(benchmark::State& state) {
    Screen screen;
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
    for (auto _ : state) {
        engine::RgbaImage picture = renderer.Render();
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
        screen.engine.Step(1.0 / 60);
        benchmark::DoNotOptimize(recorder.lastFrame().pixels.data());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_UiFrameWithNewTextAndDrawing)->Apply(Repeated)->Unit(benchmark::kMillisecond);

// The peer: the least any frame of this size costs, a fill and a copy of the frame buffer.
void BM_FrameBufferFillAndCopy(benchmark::State& state) {
    const std::size_t bytes = static_cast<std::size_t>(kWidth) * kHeight * 4;
    std::vector<std::uint8_t> buffer(bytes);
    std::vector<std::uint8_t> copy(bytes);
    for (auto _ : state) {
        std::memset(buffer.data(), 0x20, bytes);
        benchmark::ClobberMemory();
        std::memcpy(copy.data(), buffer.data(), bytes);
        benchmark::DoNotOptimize(copy.data());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FrameBufferFillAndCopy)->Apply(Repeated)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return RunBenchmarksWithRatios(
        argc, argv, [](const RatioReporter& reporter, BarVerdicts& verdicts) {
            PrintRatio(reporter, verdicts,
                       "Layout of a screen with new text vs. a frame-buffer fill and copy",
                       "BM_UiLayoutNewText", "BM_FrameBufferFillAndCopy", nullptr);
            PrintRatio(reporter, verdicts,
                       "Drawing a 1080 x 1920 screen vs. a frame-buffer fill and copy",
                       "BM_UiRender", "BM_FrameBufferFillAndCopy", nullptr);
            PrintRatio(reporter, verdicts,
                       "Whole frame (new text, layout, drawing) vs. a frame-buffer fill and copy",
                       "BM_UiFrameWithNewTextAndDrawing", "BM_FrameBufferFillAndCopy", nullptr);
        });
}
