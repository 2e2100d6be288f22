#pragma once
// What every benchmark program shares: repetitions whose median makes the figures, and a reporter
// that keeps each benchmark's time per item for the ratios printed after the run.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "bar_verdicts.h"

namespace {

// Other work on the machine comes and goes between benchmarks; the median of a few runs of each
// keeps a passing burst of it out of the ratios.
inline void Repeated(benchmark::internal::Benchmark* benchmark) {
    benchmark->Repetitions(5)->DisplayAggregatesOnly(true);
}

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
                // By name, and by name and arguments ("BM_Load/1000") for benchmarks with sizes.
                const double ns = 1e9 / items->second.value;
                nsPerItem_[run.run_name.function_name] = ns;
                if (!run.run_name.args.empty()) {
                    nsPerItem_[run.run_name.function_name + "/" + run.run_name.args] = ns;
                }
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

// Prints the subject's time against the peer's and, with a bar, whether their ratio stays within
// it.
inline void PrintRatio(const RatioReporter& reporter, BarVerdicts& verdicts, const char* what,
                       const char* subject, const char* peer, const double* bar) {
    const double* subjectNs = reporter.Find(subject);
    const double* peerNs = reporter.Find(peer);
    if (subjectNs == nullptr || peerNs == nullptr) {
        if (bar != nullptr) {
            verdicts.NotMeasured(what, "not measured in this run");
        } else {
            std::printf("%s: not measured in this run\n", what);
        }
        return;
    }
    const double ratio = *subjectNs / *peerNs;
    std::printf("%s: %.2f ns against %.2f ns, ratio %.2f", what, *subjectNs, *peerNs, ratio);
    if (bar == nullptr) {
        std::printf("\n");
        return;
    }
    std::printf(" (bar: at most %.2f)", *bar);
    verdicts.Print(ratio <= *bar);
}

// Runs the benchmarks the command line selects, then hands the reporter and the verdicts to
// printRatios. The status is 1 when a bar failed.
template <class PrintRatios>
int RunBenchmarksWithRatios(int argc, char** argv, PrintRatios printRatios) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    std::printf("\n");
    BarVerdicts verdicts;
    printRatios(reporter, verdicts);
    return verdicts.status();
}

}  // namespace
