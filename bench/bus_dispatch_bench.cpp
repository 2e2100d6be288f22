// Cost of one handler call when an event is raised on a bus, against two signal libraries doing
// the same work: find the event by its name, then call the same number of member functions of
// receivers with the same argument. Receivers are plain objects, or engine components that each
// side checks for liveness as its users do (the bus by the component's lifetime, sigc++ through
// sigc::trackable, Boost.Signals2 by tracking the component's lifetime). The three run
// interleaved in one run; the bar is at most 0.8 times the faster peer for every case.

#include <benchmark/benchmark.h>

#include <sigc++/sigc++.h>
#include <algorithm>
#include <any>
#include <boost/signals2.hpp>
#include <cstdio>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "framework/core/CommonDispatcher.h"
#include "platform/engine.h"
#include "ratio_reporter.h"

namespace {

const std::string kEvent = "Tick";
const std::any kArgument = 42;
constexpr int kHandlerCounts[] = {1, 8, 64};
constexpr double kBar = 0.8;

struct Tally {
    void Add(const std::any& p) { sum += std::any_cast<int>(p); }
    long long sum = 0;
};

class PlainReceiver {
  public:
    void OnEvent(const std::any& p) { tally.Add(p); }
    Tally tally;
};

class EngineReceiver : public engine::Behaviour {
  public:
    void OnEvent(const std::any& p) { tally.Add(p); }
    Tally tally;
};

class TrackableReceiver : public engine::Behaviour, public sigc::trackable {
  public:
    void OnEvent(const std::any& p) { tally.Add(p); }
    Tally tally;
};

// Without locks, as the bus has none.
using UnlockedSignal = boost::signals2::signal_type<
    void(const std::any&),
    boost::signals2::keywords::mutex_type<boost::signals2::dummy_mutex>>::type;

// The receivers of one run: plain objects in one array, or components of their own scene objects.
template <class Receiver>
class Receivers {
  public:
    explicit Receivers(int count) {
        if constexpr (std::is_base_of_v<engine::Behaviour, Receiver>) {
            for (int i = 0; i < count; ++i) {
                all_.push_back(
                    engine::GameObject::Create("Receiver")->AddComponent<Receiver>().get());
            }
        } else {
            plain_.resize(count);
            for (Receiver& receiver : plain_) {
                all_.push_back(&receiver);
            }
        }
    }
    const std::vector<Receiver*>& all() const { return all_; }
    long long sum() const { return all_.front()->tally.sum; }

  private:
    std::vector<Receiver> plain_;
    std::vector<Receiver*> all_;
};

// Runs raise in the benchmark loop and counts one item per handler call.
template <class Raise>
void Measure(benchmark::State& state, long long (*sum)(const void*), const void* receivers,
             Raise raise) {
    for (auto _ : state) {
        raise();
    }
    benchmark::DoNotOptimize(sum(receivers));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

template <class Receiver>
long long SumOf(const void* receivers) {
    return static_cast<const Receivers<Receiver>*>(receivers)->sum();
}

template <class Receiver>
void BusDispatch(benchmark::State& state) {
    engine::Engine engine;
    const Receivers<Receiver> receivers(static_cast<int>(state.range(0)));
    CommonDispatcher bus;
    for (Receiver* receiver : receivers.all()) {
        bus.AddEventListener(kEvent, CommonDispatcher::Handler::Bind<&Receiver::OnEvent>(receiver));
    }
    Measure(state, &SumOf<Receiver>, &receivers, [&] { bus.Dispatch(kEvent, kArgument); });
}

template <class Receiver>
void SigcEmit(benchmark::State& state) {
    engine::Engine engine;
    const Receivers<Receiver> receivers(static_cast<int>(state.range(0)));
    std::unordered_map<std::string, sigc::signal<void(const std::any&)>> events;
    for (Receiver* receiver : receivers.all()) {
        // A trackable receiver disconnects its slots when it is destroyed.
        events[kEvent].connect(sigc::mem_fun(*receiver, &Receiver::OnEvent));
    }
    Measure(state, &SumOf<Receiver>, &receivers, [&] {
        if (auto found = events.find(kEvent); found != events.end()) {
            found->second.emit(kArgument);
        }
    });
}

template <class Receiver>
void Signals2Emit(benchmark::State& state) {
    engine::Engine engine;
    const Receivers<Receiver> receivers(static_cast<int>(state.range(0)));
    std::unordered_map<std::string, UnlockedSignal> events;
    for (Receiver* receiver : receivers.all()) {
        UnlockedSignal::slot_type slot(&Receiver::OnEvent, receiver, boost::placeholders::_1);
        if constexpr (std::is_base_of_v<engine::Behaviour, Receiver>) {
            // Not called once the component is destroyed.
            slot.track_foreign(receiver->lifetime());
        }
        events[kEvent].connect(slot);
    }
    Measure(state, &SumOf<Receiver>, &receivers, [&] {
        if (auto found = events.find(kEvent); found != events.end()) {
            found->second(kArgument);
        }
    });
}

struct Kind {
    const char* name;
    const char* what;
};
constexpr Kind kPlain{"Plain", "plain receivers"};
constexpr Kind kEngine{"EngineObject", "engine-object receivers"};

void Register(const std::string& name, void (*run)(benchmark::State&)) {
    auto* benchmark = benchmark::RegisterBenchmark(name.c_str(), run)->Apply(Repeated);
    for (int count : kHandlerCounts) {
        benchmark->Arg(count);
    }
}

void PrintBars(const RatioReporter& reporter, BarVerdicts& verdicts, const Kind& kind) {
    for (int count : kHandlerCounts) {
        const std::string args = std::string(kind.name) + "/" + std::to_string(count);
        const double* bus = reporter.Find("Bus." + args);
        const double* sigc = reporter.Find("Sigc." + args);
        const double* signals2 = reporter.Find("Signals2." + args);
        const std::string what = std::string(kind.what) + ", " + std::to_string(count) +
                                 " handlers: bus per handler call against the faster of sigc++ "
                                 "and Boost.Signals2";
        if (bus == nullptr || sigc == nullptr || signals2 == nullptr) {
            verdicts.NotMeasured(what.c_str(), "not measured in this run");
            continue;
        }
        const bool sigcFaster = *sigc <= *signals2;
        const double peer = sigcFaster ? *sigc : *signals2;
        std::printf(
            "%s: %.2f ns, sigc++ %.2f ns, Boost.Signals2 %.2f ns; ratio to %s %.2f (bar: at "
            "most %.2f)",
            what.c_str(), *bus, *sigc, *signals2, sigcFaster ? "sigc++" : "Boost.Signals2",
            *bus / peer, kBar);
        verdicts.Print(*bus / peer <= kBar);
    }
}

}  // namespace

int main(int argc, char** argv) {
    const std::string plain = std::string(".") + kPlain.name;
    const std::string objects = std::string(".") + kEngine.name;
    Register("Bus" + plain, &BusDispatch<PlainReceiver>);
    Register("Sigc" + plain, &SigcEmit<PlainReceiver>);
    Register("Signals2" + plain, &Signals2Emit<PlainReceiver>);
    Register("Bus" + objects, &BusDispatch<EngineReceiver>);
    Register("Sigc" + objects, &SigcEmit<TrackableReceiver>);
    Register("Signals2" + objects, &Signals2Emit<EngineReceiver>);
    // The three take turns through the run, so a change in the machine's load touches all alike.
    std::vector<char*> args(argv, argv + argc);
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + 1, interleave.data());
    int count = static_cast<int>(args.size());
    return RunBenchmarksWithRatios(count, args.data(),
                                   [](const RatioReporter& reporter, BarVerdicts& verdicts) {
                                       PrintBars(reporter, verdicts, kPlain);
                                       PrintBars(reporter, verdicts, kEngine);
                                   });
}
