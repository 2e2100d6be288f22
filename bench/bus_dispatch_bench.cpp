// Cost of one handler call when an event is raised on a bus, against two signal libraries doing
// the same work: find the event by its name, then call the same number of member functions of
// receivers with the same argument. Prints the per-call costs, the ratios and whether the bus is
// at least as fast as the faster peer.

#include <benchmark/benchmark.h>
#include <fmt/core.h>

#include <sigc++/sigc++.h>
#include <algorithm>
#include <any>
#include <boost/signals2.hpp>
#include <functional>
#include <map>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "bar_verdicts.h"
#include "framework/core/CommonDispatcher.h"

namespace {

const std::string kEvent = "Tick";
const std::any kArgument = 42;
constexpr int kHandlerCounts[] = {1, 8, 64};

class Receiver {
  public:
    void OnEvent(std::any p) { sum_ += std::any_cast<int>(p); }
    long long sum() const { return sum_; }

  private:
    long long sum_ = 0;
};

void BusDispatch(benchmark::State& state) {
    std::vector<Receiver> receivers(state.range(0));
    CommonDispatcher bus;
    for (Receiver& receiver : receivers) {
        bus.AddEventListener(kEvent, {&receiver, &Receiver::OnEvent});
    }
    for (auto _ : state) {
        bus.Dispatch(kEvent, kArgument);
    }
    benchmark::DoNotOptimize(receivers.front().sum());
}

void SigcEmit(benchmark::State& state) {
    std::vector<Receiver> receivers(state.range(0));
    std::unordered_map<std::string, sigc::signal<void(std::any)>> events;
    for (Receiver& receiver : receivers) {
        events[kEvent].connect(sigc::mem_fun(receiver, &Receiver::OnEvent));
    }
    for (auto _ : state) {
        if (auto found = events.find(kEvent); found != events.end()) {
            found->second.emit(kArgument);
        }
    }
    benchmark::DoNotOptimize(receivers.front().sum());
}

// Without locks, as the bus has none.
using UnlockedSignal = boost::signals2::signal_type<
    void(std::any), boost::signals2::keywords::mutex_type<boost::signals2::dummy_mutex>>::type;

void Signals2Emit(benchmark::State& state) {
    std::vector<Receiver> receivers(state.range(0));
    std::unordered_map<std::string, UnlockedSignal> events;
    for (Receiver& receiver : receivers) {
        events[kEvent].connect(std::bind_front(&Receiver::OnEvent, &receiver));
    }
    for (auto _ : state) {
        if (auto found = events.find(kEvent); found != events.end()) {
            found->second(kArgument);
        }
    }
    benchmark::DoNotOptimize(receivers.front().sum());
}

void Register(const char* name, void (*run)(benchmark::State&)) {
    // The quickest of several repetitions: the one least disturbed by other work on the machine.
    auto* benchmark = benchmark::RegisterBenchmark(name, run)
                          ->Repetitions(5)
                          ->DisplayAggregatesOnly()
                          ->ComputeStatistics("min", [](const std::vector<double>& times) {
                              return *std::min_element(times.begin(), times.end());
                          });
    for (int count : kHandlerCounts) {
        benchmark->Arg(count);
    }
}

// Keeps the console output and collects nanoseconds per handler call, by peer and handler count.
class PerCallReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred || run.run_type != Run::RT_Aggregate ||
                run.aggregate_name != "min") {
                continue;
            }
            const std::string name = run.run_name.function_name;
            const int handlers = std::stoi(run.run_name.args);
            const double ns = run.GetAdjustedCPUTime() * ToNanoseconds(run.time_unit);
            perCall[{name, handlers}] = ns / handlers;
        }
    }

    std::map<std::pair<std::string, int>, double> perCall;

  private:
    static double ToNanoseconds(benchmark::TimeUnit unit) {
        switch (unit) {
            case benchmark::kSecond:
                return 1e9;
            case benchmark::kMillisecond:
                return 1e6;
            case benchmark::kMicrosecond:
                return 1e3;
            default:
                return 1;
        }
    }
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    Register("BusDispatch", BusDispatch);
    Register("SigcEmit", SigcEmit);
    Register("Signals2Emit", Signals2Emit);
    PerCallReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    bool holds = true;
    int compared = 0;
    fmt::print("\nns per handler call   bus  sigc++  signals2   bus/sigc++  bus/signals2\n");
    for (int count : kHandlerCounts) {
        const double bus = reporter.perCall[{"BusDispatch", count}];
        const double sigc = reporter.perCall[{"SigcEmit", count}];
        const double signals2 = reporter.perCall[{"Signals2Emit", count}];
        if (bus == 0 || sigc == 0 || signals2 == 0) {
            continue;  // filtered out on the command line
        }
        ++compared;
        holds = holds && bus <= std::min(sigc, signals2);
        fmt::print("{:3} handlers     {:8.2f} {:7.2f} {:9.2f} {:12.2f} {:13.2f}\n", count, bus,
                   sigc, signals2, bus / sigc, bus / signals2);
    }
    BarVerdicts verdicts;
    const char* bar = "bar (bus no slower than the faster peer)";
    if (compared == 0) {
        verdicts.NotMeasured(bar, "nothing compared: run all three for a handler count");
    } else {
        fmt::print("{}", bar);
        verdicts.Print(holds);
    }
    benchmark::Shutdown();
    return verdicts.status();
}
