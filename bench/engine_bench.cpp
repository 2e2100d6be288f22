// The frame's own cost: updating behaviours, resuming and stopping frame routines and tearing
// objects down, each against the bare language mechanism it is built on or against itself at a
// tenth of the size, alternated in one run.

#include <benchmark/benchmark.h>

#include <coroutine>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "alternating_runs.h"
#include "platform/engine.h"
#include "ratio_reporter.h"

namespace {

constexpr int kRoutines = 1'000;
constexpr double kFrame = 1.0 / 60;

// What a real scene allocates between its objects (names, lists, buffers of varied sizes), so
// that the objects lie spread over the heap as they do in a game, not packed one after another.
class HeapClutter {
  public:
    void Between() {
        for (int i = 0; i < 3; ++i) {
            state_ = state_ * 6364136223846793005u + 1442695040888963407u;
            const std::size_t size = 16 + (state_ >> 33) % 480;
            blocks_.push_back(std::make_unique<char[]>(size));
            benchmark::DoNotOptimize(blocks_.back().get());
        }
    }

  private:
    std::uint64_t state_ = 42;
    std::vector<std::unique_ptr<char[]>> blocks_;
};

class IdleBehaviour final : public engine::Behaviour {
  public:
    std::uint64_t updates = 0;

  protected:
    void Update() override { ++updates; }
};

}  // namespace

// The peer of a frame: objects with one virtual method doing the same count, called through base
// pointers. Outside the anonymous namespace and not final, so the compiler cannot list every
// override.
class Ticker {
  public:
    virtual ~Ticker() = default;
    virtual void Tick() {}
};

class CountingTicker : public Ticker {
  public:
    std::uint64_t ticks = 0;
    void Tick() override { ++ticks; }
};

namespace {

// Calls of Update (or Tick) per timed run, whatever the number of objects.
constexpr int kCallsPerRun = 2'000'000;

// Nanoseconds per behaviour of a frame over n idle behaviours, and of a virtual-call loop over as
// many heap objects, alternated.
std::pair<double, double> FrameAgainstVirtualCalls(int n) {
    const int frames = std::max(1, kCallsPerRun / n);
    HeapClutter engineClutter;
    engine::Engine engine;
    for (int i = 0; i < n; ++i) {
        engine::GameObject::Create("Behaviour")->AddComponent<IdleBehaviour>();
        engineClutter.Between();
    }
    engine.Step(kFrame);  // runs the Starts, so every later frame is Updates only

    HeapClutter peerClutter;
    std::vector<std::unique_ptr<Ticker>> tickers;
    for (int i = 0; i < n; ++i) {
        tickers.push_back(std::make_unique<CountingTicker>());
        peerClutter.Between();
    }
    auto [frame, loop] = Compare(
        15,
        [&] {
            for (int f = 0; f < frames; ++f) {
                engine.Step(kFrame);
            }
        },
        [&] {
            for (int f = 0; f < frames; ++f) {
                for (const auto& ticker : tickers) {
                    Ticker* target = ticker.get();
                    // From here the compiler knows nothing of the object: it must make the call.
                    asm volatile("" : "+r"(target));
                    target->Tick();
                }
                benchmark::ClobberMemory();
            }
        });
    const double calls = double(frames) * n;
    return {frame * 1e9 / calls, loop * 1e9 / calls};
}

void FrameBars(BarVerdicts& verdicts) {
    std::optional<double> first;
    for (int n : {1'000, 10'000, 100'000}) {
        auto [frame, loop] = FrameAgainstVirtualCalls(n);
        if (!first) {
            first = frame;
        }
        std::printf(
            "Frame over %d idle behaviours against a virtual-call loop: %.2f ns against %.2f ns "
            "per object (%.2f times the cost per behaviour at 1,000), ratio %.2f (bar: at most "
            "5.00)",
            n, frame, loop, frame / *first, frame / loop);
        verdicts.Print(frame / loop <= 5);
    }
}

enum class Shape { Children, Roots, WithRoutines };

const char* Describe(Shape shape) {
    switch (shape) {
        case Shape::Children:
            return "children of one parent";
        case Shape::Roots:
            return "roots";
        case Shape::WithRoutines:
            return "roots with a running routine each";
    }
    return "";
}

class Spinner final : public engine::Behaviour {
  public:
    static engine::Routine Spin() {
        for (;;) {
            co_await engine::NextFrame{};
        }
    }
};

// Seconds to destroy n objects of the shape (Destroy on each, then the frame that ends them).
double TearDown(Shape shape, int n) {
    HeapClutter clutter;
    engine::Engine engine;
    std::vector<engine::Ref<engine::GameObject>> objects;
    objects.reserve(n);
    engine::Ref<engine::GameObject> parent = engine::GameObject::Create("Parent");
    for (int i = 0; i < n; ++i) {
        auto object = engine::GameObject::Create(
            "Object", shape == Shape::Children ? &parent->transform() : nullptr);
        if (shape == Shape::WithRoutines) {
            object->AddComponent<Spinner>()->StartCoroutine(Spinner::Spin());
        } else {
            object->AddComponent<IdleBehaviour>();
        }
        objects.push_back(object);
        clutter.Between();
    }
    engine.Step(kFrame);
    return Seconds([&] {
        for (const auto& object : objects) {
            engine::Destroy(object);
        }
        engine.Step(kFrame);
    });
}

void TearDownBars(BarVerdicts& verdicts) {
    for (Shape shape : {Shape::Children, Shape::Roots, Shape::WithRoutines}) {
        // Each side's run is short and the machine's other work lands on one side or the
        // other: the median of eleven pairs keeps one disturbed pair from deciding the ratio.
        auto [large, small] = CompareTimed(
            11, [&] { return TearDown(shape, 100'000); }, [&] { return TearDown(shape, 10'000); });
        std::printf(
            "Destroying 100,000 %s against 10,000: %.2f ms against %.2f ms, ratio %.2f (bar: at "
            "most 12.00)",
            Describe(shape), large * 1e3, small * 1e3, large / small);
        verdicts.Print(large / small <= 12);
    }
}

// Seconds to stop the routines of 1,000 behaviours (one each) while others run elsewhere.
double StopRoutines(int othersRunning) {
    engine::Engine engine;
    auto busy = engine::GameObject::Create("Busy")->AddComponent<Spinner>();
    for (int i = 0; i < othersRunning; ++i) {
        busy->StartCoroutine(Spinner::Spin());
    }
    std::vector<engine::Ref<Spinner>> owners;
    for (int i = 0; i < kRoutines; ++i) {
        owners.push_back(engine::GameObject::Create("Owner")->AddComponent<Spinner>());
        owners.back()->StartCoroutine(Spinner::Spin());
    }
    return Seconds([&] {
        for (const auto& owner : owners) {
            owner->StopAllCoroutines();
        }
    });
}

void StopRoutinesBar(BarVerdicts& verdicts) {
    auto [crowded, alone] = CompareTimed(
        9, [] { return StopRoutines(100'000); }, [] { return StopRoutines(0); });
    std::printf(
        "Stopping the routines of 1,000 behaviours among 100,000 running routines against none "
        "running: %.3f ms against %.3f ms, ratio %.2f (bar: at most 2.00)",
        crowded * 1e3, alone * 1e3, crowded / alone);
    verdicts.Print(crowded / alone <= 2);
}

void BM_RoutineResume(benchmark::State& state) {
    engine::Engine engine;
    auto spinner = engine::GameObject::Create("Spinner")->AddComponent<Spinner>();
    for (int i = 0; i < kRoutines; ++i) {
        spinner->StartCoroutine(Spinner::Spin());
    }
    engine.Step(kFrame);
    for (auto _ : state) {
        engine.Step(kFrame);
    }
    state.SetItemsProcessed(state.iterations() * kRoutines);
}
BENCHMARK(BM_RoutineResume)->Apply(Repeated);
// The peer of a routine: a bare coroutine that suspends forever, resumed through its handle.
struct BareTask {
    struct promise_type {
        BareTask get_return_object() {
            return {std::coroutine_handle<promise_type>::from_promise(*this)};
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() noexcept {}
        void unhandled_exception() noexcept {}
    };
    std::coroutine_handle<promise_type> handle;
};

BareTask Loop() {
    for (;;) {
        co_await std::suspend_always{};
    }
}

void BM_BareCoroutineResume(benchmark::State& state) {
    std::vector<std::coroutine_handle<>> handles;
    for (int i = 0; i < kRoutines; ++i) {
        handles.push_back(Loop().handle);
    }
    for (auto _ : state) {
        for (auto handle : handles) {
            benchmark::DoNotOptimize(handle);
            handle.resume();
        }
        benchmark::ClobberMemory();
    }
    for (auto handle : handles) {
        handle.destroy();
    }
    state.SetItemsProcessed(state.iterations() * kRoutines);
}
BENCHMARK(BM_BareCoroutineResume)->Apply(Repeated);

}  // namespace

int main(int argc, char** argv) {
    return RunBenchmarksWithRatios(
        argc, argv, [](const RatioReporter& reporter, BarVerdicts& verdicts) {
            PrintRatio(reporter, verdicts, "Routine resume vs. a bare coroutine resume",
                       "BM_RoutineResume", "BM_BareCoroutineResume", nullptr);
            FrameBars(verdicts);
            TearDownBars(verdicts);
            StopRoutinesBar(verdicts);
        });
}
