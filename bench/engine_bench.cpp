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

namespace {

constexpr int kBehaviours = 10'000;
constexpr int kRoutines = 1'000;
constexpr double kFrame = 1.0 / 60;

// Other work on the machine comes and goes between benchmarks; the median of a few runs of each
// keeps a passing burst of it out of the ratios.
void Repeated(benchmark::internal::Benchmark* benchmark) {
    benchmark->Repetitions(5)->DisplayAggregatesOnly(true);
}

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

// Keeps each benchmark's time per item (ns), the median of its repetitions, for the ratios
// printed after the run.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            const bool single = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
            if ((!median && !single) || run.error_occurred) {
                continue;
            }
            const auto items = run.counters.find("items_per_second");
            if (items != run.counters.end() && items->second.value > 0) {
                nsPerItem_[run.run_name.function_name] = 1e9 / items->second.value;
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    const double* Find(const std::string& name) const {
        auto found = nsPerItem_.find(name);
        return found == nsPerItem_.end() ? nullptr : &found->second;
    }

  private:
    std::map<std::string, double> nsPerItem_;
};

void PrintRatio(const RatioReporter& reporter, const char* what, const char* subject,
                const char* peer, const double* bar) {
    const double* subjectNs = reporter.Find(subject);
    const double* peerNs = reporter.Find(peer);
    if (subjectNs == nullptr || peerNs == nullptr) {
        std::printf("%s: not measured in this run\n", what);
        return;
    }
    const double ratio = *subjectNs / *peerNs;
    std::printf("%s: %.2f ns against %.2f ns, ratio %.2f", what, *subjectNs, *peerNs, ratio);
    if (bar != nullptr) {
        std::printf(" (bar: at most %.0f) -> %s", *bar, ratio <= *bar ? "holds" : "FAILS");
    }
    std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const double frameBar = 5;
    std::printf("\n");
    PrintRatio(reporter, "Frame cost per behaviour vs. a virtual call",
               "BM_FrameOverEmptyBehaviours", "BM_VirtualCallLoop", &frameBar);
    PrintRatio(reporter, "Routine resume vs. a bare coroutine resume", "BM_RoutineResume",
               "BM_BareCoroutineResume", nullptr);
    return 0;
}
