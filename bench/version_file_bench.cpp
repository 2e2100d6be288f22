// The start-up's version-file work against peers measured in the same run: planning an update of
// 100,000 entries (parse the local, server and non-first-package files, sort the non-first-package
// entries, diff the digests) against a plain split of the same texts into lines and fields; and
// recording stored files, whose total cost must grow linearly (20,000 files at most 12 times
// 2,000).

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "framework/startup/ContentStore.h"
#include "framework/startup/UpdateDecision.h"
#include "framework/startup/VersionFile.h"
#include "framework/startup/VersionRecord.h"
#include "ratio_reporter.h"

namespace {

namespace fs = std::filesystem;

constexpr int kEntries = 100'000;

std::string Name(int i) {
    return "DownLoad/AssetBundles/folder" + std::to_string(i % 97) + "/bundle" + std::to_string(i) +
           ".bytes";
}

std::string Digest(int i, int salt) {
    char text[33];
    std::snprintf(text, sizeof text, "%08x%08x%08x%08x", i, salt, i * 2654435761u, i ^ salt);
    return text;
}

// Local and server version files of kEntries lines, one server digest in ten changed, one entry
// in four a non-first-package file, and a non-first-package record of half of those.
struct Texts {
    std::string local;
    std::string server;
    std::string noPage;
};

const Texts& VersionTexts() {
    static const Texts texts = [] {
        Texts made{"1.0.3\n", "1.0.5\n", "1.0.3\n"};
        for (int i = 0; i < kEntries; ++i) {
            const bool first = i % 4 != 0;
            const DownloadDataEntity local{Name(i), Digest(i, 1), 16 + i % 900, first};
            DownloadDataEntity server = local;
            server.MD5 = Digest(i, i % 10 == 0 ? 2 : 1);
            VersionFile::AppendLine(first ? made.local : made.noPage, local);
            VersionFile::AppendLine(made.server, server);
        }
        return made;
    }();
    return texts;
}

// Parse, sort and diff as the start-up check does.
void BM_PlanUpdate(benchmark::State& state) {
    const Texts& texts = VersionTexts();
    for (auto _ : state) {
        const VersionDigests server = VersionDigests::Of(VersionFile::Parse(texts.server).entries);
        const VersionDigests noPageDigests =
            VersionDigests::Of(VersionFile::Parse(texts.noPage).entries);
        std::vector<const DownloadDataEntity*> refresh;
        std::vector<const DownloadDataEntity*> onDemand;
        for (const DownloadDataEntity& entry : server.entries()) {
            if (entry.IsFristData) {
                continue;
            }
            const DownloadDataEntity* present = noPageDigests.Find(entry.FullName);
            if (present == nullptr) {
                onDemand.push_back(&entry);
            } else if (present->MD5 != entry.MD5) {
                refresh.push_back(&entry);
            }
        }
        const VersionDigests localDigests =
            VersionDigests::Of(VersionFile::Parse(texts.local).entries);
        std::vector<const DownloadDataEntity*> needed;
        for (const DownloadDataEntity& entry : server.entries()) {
            if (entry.IsFristData && localDigests.Find(entry.FullName) == nullptr) {
                needed.push_back(&entry);
            }
        }
        localDigests.ForEach([&](const std::string& name, const std::string& digest) {
            const DownloadDataEntity* changed = server.Find(name);
            if (changed != nullptr && changed->MD5 != digest) {
                needed.push_back(changed);
            }
        });
        benchmark::DoNotOptimize(needed.data());
        benchmark::DoNotOptimize(refresh.data());
        benchmark::DoNotOptimize(onDemand.data());
    }
    state.SetItemsProcessed(state.iterations() * kEntries);
}
BENCHMARK(BM_PlanUpdate)->Unit(benchmark::kMillisecond)->Apply(Repeated);

// The whole start-up decision over the same texts: the server file parsed as the coordinator
// does, then sorted and diffed with every list and log line the planner takes.
void BM_DecideUpdate(benchmark::State& state) {
    const Texts& texts = VersionTexts();
    for (auto _ : state) {
        VersionFileContent server = VersionFile::Parse(texts.server);
        const UpdateDecision decision =
            UpdateDecision::Decide(UpdateSources{.success = true,
                                                 .serverVersion = std::move(server.version),
                                                 .serverEntries = std::move(server.entries),
                                                 .localText = texts.local,
                                                 .packageText = "1.0.3\n",
                                                 .noFristPageRecordText = texts.noPage},
                                   {});
        benchmark::DoNotOptimize(decision.lists.m_NeedDownloadDataList.data());
    }
    state.SetItemsProcessed(state.iterations() * kEntries);
}
BENCHMARK(BM_DecideUpdate)->Unit(benchmark::kMillisecond)->Apply(Repeated);

// The peer: the same three texts cut into lines and blank-separated fields, nothing kept.
void BM_SplitTexts(benchmark::State& state) {
    const Texts& texts = VersionTexts();
    for (auto _ : state) {
        std::size_t fields = 0;
        for (const std::string* text : {&texts.server, &texts.noPage, &texts.local}) {
            std::string_view rest(*text);
            while (!rest.empty()) {
                const std::size_t end = rest.find('\n');
                std::string_view line = rest.substr(0, end);
                for (std::size_t blank; (blank = line.find(' ')) != std::string_view::npos;) {
                    line.remove_prefix(blank + 1);
                    ++fields;
                }
                rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
            }
        }
        benchmark::DoNotOptimize(fields);
    }
    state.SetItemsProcessed(state.iterations() * kEntries);
}
BENCHMARK(BM_SplitTexts)->Unit(benchmark::kMillisecond)->Apply(Repeated);

// Records an update of n stored files over a local version file of n entries: one journal line
// each, a flush every 500 files, the fold at completion.
void BM_RecordStoredFiles(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const fs::path folder =
        fs::temp_directory_path() / ("rf_version_record_bench_" + std::to_string(n));
    std::vector<DownloadDataEntity> entries;
    for (int i = 0; i < n; ++i) {
        entries.push_back(DownloadDataEntity{Name(i), Digest(i, 1), 16, true});
    }
    const std::string local = VersionFile::Format("1.0.3", entries);
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(folder);
        fs::create_directories(folder);
        std::ofstream(folder / "VersionFile.txt", std::ios::binary) << local;
        state.ResumeTiming();

        ContentStore store(folder);
        VersionRecord record(store, "VersionFile.txt");
        for (int i = 0; i < n; ++i) {
            DownloadDataEntity stored = entries[static_cast<std::size_t>(i)];
            stored.MD5 = Digest(i, 2);
            record.Record("1.0.5", stored);
            if (i % 500 == 499) {
                record.Flush();
            }
        }
        record.Fold();
    }
    fs::remove_all(folder);
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_RecordStoredFiles)
    ->Arg(2000)
    ->Arg(20000)
    ->Unit(benchmark::kMillisecond)
    ->Apply(Repeated);

}  // namespace

int main(int argc, char** argv) {
    return RunBenchmarksWithRatios(
        argc, argv, [](const RatioReporter& reporter, BarVerdicts& verdicts) {
            PrintRatio(reporter, verdicts,
                       "Planning 100,000 entries vs. splitting the same texts, per entry",
                       "BM_PlanUpdate", "BM_SplitTexts", nullptr);
            const auto underTenthOfASecond = [&](const char* what, const char* benchmark) {
                if (const double* ns = reporter.Find(benchmark)) {
                    const double ms = *ns * kEntries / 1e6;
                    std::printf("%s: %.1f ms (bar: under 100 ms)", what, ms);
                    verdicts.Print(ms < 100);
                } else {
                    verdicts.NotMeasured(what, "not measured in this run");
                }
            };
            underTenthOfASecond("Planning 100,000 entries", "BM_PlanUpdate");
            underTenthOfASecond("Deciding the update of 100,000 entries", "BM_DecideUpdate");
            const char* recording = "Recording 20,000 stored files vs. 2,000";
            const double* small = reporter.Find("BM_RecordStoredFiles/2000");
            const double* large = reporter.Find("BM_RecordStoredFiles/20000");
            if (small != nullptr && large != nullptr) {
                // Per-file times scaled to the whole update: the cost of 20,000 against 2,000.
                const double ratio = (*large * 20000) / (*small * 2000);
                const double bar = 12;
                std::printf("%s: %.1f ms against %.1f ms, ratio %.2f (bar: at most %.0f)",
                            recording, *large * 20000 / 1e6, *small * 2000 / 1e6, ratio, bar);
                verdicts.Print(ratio <= bar);
            } else {
                verdicts.NotMeasured(recording, "not measured in this run");
            }
        });
}
