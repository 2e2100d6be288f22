// The common services' hot paths against peers measured in the same run: the composite format
// against fmt, the short form of amounts against binary floating-point formatting, and loading a
// data table against reading its file raw (at three sizes, to show the load grows linearly).

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "framework/common/BaseData.h"
#include "framework/common/Decimal.h"
#include "framework/common/ExtendTool.h"
#include "framework/common/StrUtil.h"
#include "platform/device.h"
#include "ratio_reporter.h"

namespace {

constexpr int kAmounts = 1'000'000;

void BM_StrUtilFormat(benchmark::State& state) {
    int i = 0;
    for (auto _ : state) {
        std::string text =
            StrUtil::Format("Level {0}: {1} gold, {2:F2}% [{3,6}]", i, "Hero", 12.5 + i, i * 7);
        benchmark::DoNotOptimize(text);
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StrUtilFormat)->Apply(Repeated);

void BM_FmtFormat(benchmark::State& state) {
    int i = 0;
    for (auto _ : state) {
        std::string text =
            fmt::format("Level {}: {} gold, {:.2f}% [{:>6}]", i, "Hero", 12.5 + i, i * 7);
        benchmark::DoNotOptimize(text);
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FmtFormat)->Apply(Repeated);

// A million amounts spread over every unit, the same for both sides.
const std::vector<std::string>& AmountTexts() {
    static const std::vector<std::string> texts = [] {
        std::vector<std::string> values;
        values.reserve(kAmounts);
        for (int i = 0; i < kAmounts; ++i) {
            values.push_back(std::to_string(1 + i % 9973) +
                             std::string(static_cast<std::size_t>(i % 27), '7'));
        }
        return values;
    }();
    return texts;
}

void BM_GetFormatCoin(benchmark::State& state) {
    std::vector<Decimal> amounts;
    for (const std::string& text : AmountTexts()) {
        amounts.push_back(Decimal::Parse(text));
    }
    for (auto _ : state) {
        for (const Decimal& amount : amounts) {
            std::string text = ExtendTool::GetFormatCoin(amount, 2);
            benchmark::DoNotOptimize(text);
        }
    }
    state.SetItemsProcessed(state.iterations() * kAmounts);
}
BENCHMARK(BM_GetFormatCoin)->Unit(benchmark::kMillisecond)->Apply(Repeated);

// The peer: the same scale search and two-decimal text on binary doubles, rounding as fmt does.
void BM_DoubleShortForm(benchmark::State& state) {
    static const char* const kUnits[] = {"ae", "ad", "ac", "ab", "aa", "t", "b", "m", "k"};
    static const double kScales[] = {1e26, 1e24, 1e21, 1e18, 1e15, 1e12, 1e9, 1e6, 1e3};
    std::vector<double> amounts;
    for (const std::string& text : AmountTexts()) {
        amounts.push_back(std::stod(text));
    }
    for (auto _ : state) {
        for (const double amount : amounts) {
            std::string text;
            for (int u = 0; u < 9 && text.empty(); ++u) {
                if (amount >= kScales[u]) {
                    text = fmt::format("{:.2f}{}", amount / kScales[u], kUnits[u]);
                }
            }
            if (text.empty()) {
                text = fmt::format("{:.0f}", amount);
            }
            benchmark::DoNotOptimize(text);
        }
    }
    state.SetItemsProcessed(state.iterations() * kAmounts);
}
BENCHMARK(BM_DoubleShortForm)->Unit(benchmark::kMillisecond)->Apply(Repeated);

class Table : public BaseData {
  public:
    explicit Table(const std::string& file) { InitData(file); }
};

// A writable data folder holding tables of 1,000, 10,000 and 100,000 sections.
class TableFiles {
  public:
    TableFiles() : root_(std::filesystem::temp_directory_path() / "rf_common_bench") {
        std::filesystem::create_directories(root_ / "DownLoad/Datas");
        engine::DeviceProfile profile;
        profile.writableDataFolder = root_.string();
        engine::Device::SetProfile(profile);
        for (const int sections : {1000, 10000, 100000}) {
            std::ofstream out(Path(sections), std::ios::binary);
            for (int i = 0; i < sections; ++i) {
                out << "[Item" << i << "]\r\nID=" << i << "\r\nName=Item " << i
                    << "\r\nHP=" << 100 + i % 50 << "\r\nDesc=a=b, c\r\nDrops=1,2,3\r\n\r\n";
            }
        }
    }
    static std::string Name(int sections) { return "Items" + std::to_string(sections) + ".txt"; }
    std::filesystem::path Path(int sections) const {
        return root_ / "DownLoad/Datas" / Name(sections);
    }

  private:
    std::filesystem::path root_;
};

const TableFiles& Files() {
    static const TableFiles files;
    return files;
}

void BM_LoadTable(benchmark::State& state) {
    const int sections = static_cast<int>(state.range(0));
    const std::string name = TableFiles::Name(sections);
    Files();
    for (auto _ : state) {
        auto table = std::make_unique<Table>(name);
        benchmark::DoNotOptimize(table->GetDataNum());
        // Freeing the table is not part of loading it.
        state.PauseTiming();
        table.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * sections);
}
BENCHMARK(BM_LoadTable)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Apply(Repeated);

void BM_ReadTableFile(benchmark::State& state) {
    const int sections = static_cast<int>(state.range(0));
    const std::filesystem::path path = Files().Path(sections);
    for (auto _ : state) {
        std::ifstream in(path, std::ios::binary);
        std::string text(static_cast<std::size_t>(std::filesystem::file_size(path)), '\0');
        in.read(text.data(), static_cast<std::streamsize>(text.size()));
        benchmark::DoNotOptimize(text);
    }
    state.SetItemsProcessed(state.iterations() * sections);
}
BENCHMARK(BM_ReadTableFile)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Apply(Repeated);

}  // namespace

int main(int argc, char** argv) {
    return RunBenchmarksWithRatios(
        argc, argv, [](const RatioReporter& reporter, BarVerdicts& verdicts) {
            PrintRatio(reporter, verdicts, "StrUtil.Format vs. fmt::format of the same pattern",
                       "BM_StrUtilFormat", "BM_FmtFormat", nullptr);
            PrintRatio(
                reporter, verdicts,
                "GetFormatCoin (exact decimal) vs. the double short form with fmt, per amount",
                "BM_GetFormatCoin", "BM_DoubleShortForm", nullptr);
            PrintRatio(reporter, verdicts,
                       "Loading a table of 10,000 sections vs. reading its file raw, per section",
                       "BM_LoadTable/10000", "BM_ReadTableFile/10000", nullptr);
            PrintRatio(reporter, verdicts, "Loading vs. reading raw, 1,000 sections",
                       "BM_LoadTable/1000", "BM_ReadTableFile/1000", nullptr);
            PrintRatio(reporter, verdicts, "Loading vs. reading raw, 100,000 sections",
                       "BM_LoadTable/100000", "BM_ReadTableFile/100000", nullptr);
            // Linear growth: the time per section stays flat from 1,000 to 100,000 sections.
            PrintRatio(reporter, verdicts, "Table load per section, 10,000 vs. 1,000 sections",
                       "BM_LoadTable/10000", "BM_LoadTable/1000", nullptr);
            PrintRatio(reporter, verdicts, "Table load per section, 100,000 vs. 1,000 sections",
                       "BM_LoadTable/100000", "BM_LoadTable/1000", nullptr);
        });
}
