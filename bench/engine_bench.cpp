// The frame's own cost: updating behaviours and resuming frame routines, each against the bare
// language mechanism it is built on, measured in the same run.

#include <benchmark/benchmark.h>

#include <coroutine>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine.h"
#include "ratio_reporter.h"

namespace {

constexpr int kBehaviours = 10'000;
constexpr int kRoutines = 1'000;
constexpr double kFrame = 1.0 / 60;

class EmptyBehaviour final : public engine::Behaviour {
  protected:
    void Update() override {}
};

}  // namespace

// The peer of a frame: objects with one empty virtual method, called through base pointers.
// Outside the anonymous namespace and not final, so the compiler cannot list every override.
class Ticker {
  public:
    virtual ~Ticker() = default;
    virtual void Tick() {}
};

class EmptyTicker : public Ticker {
  public:
    void Tick() override {}
};

namespace {

void BM_FrameOverEmptyBehaviours(benchmark::State& state) {
    engine::Engine engine;
    for (int i = 0; i < kBehaviours; ++i) {
        engine::GameObject::Create("Behaviour")->AddComponent<EmptyBehaviour>();
    }
    engine.Step(kFrame);  // runs the Starts, so every later frame is Updates only
    for (auto _ : state) {
        engine.Step(kFrame);
    }
    state.SetItemsProcessed(state.iterations() * kBehaviours);
}
BENCHMARK(BM_FrameOverEmptyBehaviours)->Apply(Repeated);

void BM_VirtualCallLoop(benchmark::State& state) {
    std::vector<std::unique_ptr<Ticker>> tickers;
    for (int i = 0; i < kBehaviours; ++i) {
        tickers.push_back(std::make_unique<EmptyTicker>());
    }
    for (auto _ : state) {
        for (const auto& ticker : tickers) {
            Ticker* target = ticker.get();
            // From here the compiler knows nothing of the object: it must make the call.
            asm volatile("" : "+r"(target));
            target->Tick();
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kBehaviours);
}
BENCHMARK(BM_VirtualCallLoop)->Apply(Repeated);

class Spinner final : public engine::Behaviour {
  public:
    static engine::Routine Spin() {
        for (;;) {
            co_await engine::NextFrame{};
        }
    }
};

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
            const double frameBar = 5;
            PrintRatio(reporter, verdicts, "Frame cost per behaviour vs. a virtual call",
                       "BM_FrameOverEmptyBehaviours", "BM_VirtualCallLoop", &frameBar);
            PrintRatio(reporter, verdicts, "Routine resume vs. a bare coroutine resume",
                       "BM_RoutineResume", "BM_BareCoroutineResume", nullptr);
        });
}
