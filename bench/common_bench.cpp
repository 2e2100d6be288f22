// The common services' hot paths against peers, each pair run in alternation in one run: the
// composite format against fmt, the short form of amounts against binary floating-point
// formatting, loading a data table against reading its file raw (at three sizes, to show the load
// grows linearly), and gzip compression and decompression against zlib called directly (the bars).

#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "alternating_runs.h"
#include "bar_verdicts.h"
#include "framework/common/BaseData.h"
#include "framework/common/CompressTool.h"
#include "framework/common/Decimal.h"
#include "framework/common/ExtendTool.h"
#include "framework/common/StrUtil.h"
#include "platform/device.h"

namespace {

// Keeps a result the compiler could otherwise drop.
template <class Value>
void DoNotOptimize(const Value& value) {
    // The empty assembly takes the value's address and claims to touch memory, so the compiler
    // must have the value fully stored at this point, though no instruction is added.
    asm volatile("" : : "r"(&value) : "memory");
}

constexpr int kAmounts = 1'000'000;

// A million amounts spread over every unit, the same for both sides.
const std::vector<std::string>& AmountTexts() {
    static const std::vector<std::string> texts = [] {
        std::vector<std::string> values;
        values.reserve(kAmounts);
        for (int i = 0; i < kAmounts; ++i) {
            // The leading number runs from 1 to 9973 and is followed by 0 to 26 sevens, so texts
            // have 1 to 30 digits. Index 0 gives "1" and index 30 gives "31777". The two cycles
            // share no factor, so a text's pairing repeats only after 269,271 entries.
            values.push_back(std::to_string(1 + i % 9973) +
                             std::string(static_cast<std::size_t>(i % 27), '7'));
        }
        return values;
    }();
    return texts;
}

class Table : public BaseData {
  public:
    // Loading happens in the constructor, so timing the construction times the whole load.
    explicit Table(const std::string& file) { InitData(file); }
};

// A writable data folder holding tables of 1,000, 10,000 and 100,000 sections.
class TableFiles {
  public:
    TableFiles() : root_(std::filesystem::temp_directory_path() / "rf_common_bench") {
        // Succeeds if the folders are already there, and the streams below truncate files of the
        // same name, so a second run starts from the same content.
        std::filesystem::create_directories(root_ / "DownLoad/Datas");
        engine::DeviceProfile profile;
        profile.writableDataFolder = root_.string();
        // Sets the profile for the whole process, so it has to happen before a Table is loaded:
        // tables are named without their folder.
        engine::Device::SetProfile(profile);
        for (const int sections : {1000, 10000, 100000}) {
            // Binary mode keeps the "\r\n" line ends as written on every platform.
            std::ofstream out(Path(sections), std::ios::binary);
            for (int i = 0; i < sections; ++i) {
                // Section 0 has ID=0, Name=Item 0 and HP=100. The Desc value holds a further "="
                // and a comma, so the loader meets a separator inside a value.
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

// Writes the files and sets the profile on first use, so runs that leave out the tables part do
// neither.
const TableFiles& Files() {
    static const TableFiles files;
    return files;
}

// Seconds per item of subject and peer, alternated: each timed run makes items items repeats
// times over.
std::pair<double, double> PerItem(int runs, int repeats, double items,
                                  const std::function<void()>& subject,
                                  const std::function<void()>& peer) {
    auto repeated = [repeats](const std::function<void()>& work) {
        // The inner lambda refers to the caller's function object instead of copying it. That
        // holds because subject and peer outlive the call to Compare.
        return [&work, repeats] {
            for (int i = 0; i < repeats; ++i) {
                work();
            }
        };
    };
    const auto [ours, theirs] = Compare(runs, repeated(subject), repeated(peer));
    // Turns the median of a whole timed run into seconds per item. With 100,000 repeats of one
    // item, a run of 0.02 s gives 200 ns.
    return {ours / (repeats * items), theirs / (repeats * items)};
}

// Prints the pair's times per item and their ratio; with a bar, its verdict.
void Print(BarVerdicts& verdicts, const std::string& what, std::pair<double, double> times,
           const double* bar = nullptr) {
    // Above 1 the subject is slower than its peer.
    const double ratio = times.first / times.second;
    std::printf("%s: %.2f ns against %.2f ns, ratio %.2f", what.c_str(), times.first * 1e9,
                times.second * 1e9, ratio);
    // Without a bar the pair is for information and cannot change the exit status.
    if (bar == nullptr) {
        std::printf("\n");
        return;
    }
    std::printf(" (bar: at most %.2f)", *bar);
    verdicts.Print(ratio <= *bar);
}

void Formats(BarVerdicts& verdicts) {
    constexpr int kCalls = 100'000;
    // Each side has its own counter. Both advance once per call, the warm-up round included, so
    // the two sides format the same sequence of numbers. Over 16 rounds of 100,000 calls the
    // largest i * 7 is 11,199,993, well within an int.
    int i = 0;
    int j = 0;
    Print(verdicts, "StrUtil.Format vs. fmt::format of the same pattern",
          PerItem(
              15, kCalls, 1,
              [&] {
                  // For i = 1 the pattern asks for "Level 1: Hero gold, 13.50% [     7]": two
                  // decimals, and the last number right-aligned in six columns, as the fmt pattern
                  // does on the other side.
                  std::string text = StrUtil::Format("Level {0}: {1} gold, {2:F2}% [{3,6}]", i,
                                                     "Hero", 12.5 + i, i * 7);
                  DoNotOptimize(text);
                  ++i;
              },
              [&] {
                  std::string text =
                      fmt::format("Level {}: {} gold, {:.2f}% [{:>6}]", j, "Hero", 12.5 + j, j * 7);
                  DoNotOptimize(text);
                  ++j;
              }));
}

void Amounts(BarVerdicts& verdicts) {
    static const char* const kUnits[] = {"ae", "ad", "ac", "ab", "aa", "t", "b", "m", "k"};
    // Parallel to kUnits and in descending order, so the first scale an amount reaches is the
    // largest that fits.
    static const double kScales[] = {1e26, 1e24, 1e21, 1e18, 1e15, 1e12, 1e9, 1e6, 1e3};
    std::vector<Decimal> decimals;
    std::vector<double> doubles;
    for (const std::string& text : AmountTexts()) {
        // Both sides start from the same texts, parsed before the timing, so parsing is in neither
        // figure. The doubles round the long amounts, while the decimals are there for the exact
        // form.
        decimals.push_back(Decimal::Parse(text));
        doubles.push_back(std::stod(text));
    }
    Print(verdicts, "GetFormatCoin (exact decimal) vs. the double short form with fmt, per amount",
          PerItem(
              7, 1, kAmounts,
              [&] {
                  for (const Decimal& amount : decimals) {
                      std::string text = ExtendTool::GetFormatCoin(amount, 2);
                      DoNotOptimize(text);
                  }
              },
              // The same scale search and two-decimal text on binary doubles, rounding as fmt
              // does.
              [&] {
                  for (const double amount : doubles) {
                      std::string text;
                      // Ends at the first match, because text is then no longer empty. 31777
                      // misses the scales down to 1e6, reaches 1e3 and becomes "31.78k".
                      for (int u = 0; u < 9 && text.empty(); ++u) {
                          if (amount >= kScales[u]) {
                              text = fmt::format("{:.2f}{}", amount / kScales[u], kUnits[u]);
                          }
                      }
                      // Amounts below 1,000 reach no scale and are printed whole, without a unit:
                      // 27 stays "27".
                      if (text.empty()) {
                          text = fmt::format("{:.0f}", amount);
                      }
                      DoNotOptimize(text);
                  }
              }));
}

void Tables(BarVerdicts& verdicts) {
    std::map<int, double> loadPerSection;
    for (const int sections : {1000, 10000, 100000}) {
        const std::string name = TableFiles::Name(sections);
        const std::filesystem::path path = Files().Path(sections);
        // Fewer repeats for larger tables keep the work per timed run comparable: 101 for 1,000
        // sections, 11 for 10,000 and 2 for 100,000. The added 1 keeps the count above zero.
        const int repeats = 1'000'000 / (sections * 10) + 1;
        // Freeing a table is not part of loading it.
        const auto [ours, theirs] = CompareTimed(
            9,
            [&] {
                double seconds = 0;
                for (int i = 0; i < repeats; ++i) {
                    // Declared outside the timed lambda, so the table is destroyed after Seconds
                    // has taken its reading. Declared inside, its release would be counted.
                    std::unique_ptr<Table> table;
                    seconds += Seconds([&] { table = std::make_unique<Table>(name); });
                }
                return seconds;
            },
            [&] {
                return Seconds([&] {
                    for (int i = 0; i < repeats; ++i) {
                        // Opening the file, asking for its size and allocating the text are timed
                        // too, since a load from disk cannot do without such steps.
                        std::ifstream in(path, std::ios::binary);
                        std::string text(static_cast<std::size_t>(std::filesystem::file_size(path)),
                                         '\0');
                        in.read(text.data(), static_cast<std::streamsize>(text.size()));
                        DoNotOptimize(text);
                    }
                });
            });
        const double per = double(repeats) * sections;
        // Kept per section, so the sizes can be compared with each other after the loop.
        loadPerSection[sections] = ours / per;
        Print(verdicts,
              "Loading a table of " + std::to_string(sections) +
                  " sections vs. reading its file raw, per section",
              {ours / per, theirs / per});
    }
    // Linear growth: the time per section stays flat from 1,000 to 100,000 sections.
    std::printf("Table load per section, 10,000 vs. 1,000 sections: ratio %.2f\n",
                loadPerSection[10000] / loadPerSection[1000]);
    // Linear loading gives a ratio near 1 here; time growing with the square of the section count
    // would give one near 100.
    std::printf("Table load per section, 100,000 vs. 1,000 sections: ratio %.2f\n",
                loadPerSection[100000] / loadPerSection[1000]);
}

// Text of size bytes that compresses as data sets do: rows of tagged fields with varied values.
std::vector<std::uint8_t> DataSetText(std::size_t size) {
    std::string text;
    // A fixed start makes the text the same in every run. It must not be zero, since the shifts
    // and XORs below would then yield zero for ever.
    std::uint32_t state = 2463534242u;
    for (int row = 0; text.size() < size; ++row) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        text += "<Items><Id>" + std::to_string(row) + "</Id><Name>Item " +
                std::to_string(state % 9973) + "</Name><HP>" + std::to_string(state % 500) +
                "</HP><Drops>" + std::to_string(state % 7) + "," + std::to_string(state % 13) +
                "</Drops></Items>";
    }
    // The loop appends whole rows until the size is reached, so the last row is usually cut short
    // to hit it exactly.
    text.resize(size);
    return {text.begin(), text.end()};
}

// zlib as its users call it for one gzip member: set up, one buffer sized up front, one call.
std::vector<std::uint8_t> ZlibCompress(const std::vector<std::uint8_t>& raw) {
    z_stream stream{};
    // 15 selects the largest window, 32 KB, and adding 16 asks for a gzip header and trailer
    // instead of the zlib ones.
    deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
    // The bound depends on the stream's settings, so it is taken after the initialisation. A
    // buffer of that size lets a single call with Z_FINISH complete.
    std::vector<std::uint8_t> out(deflateBound(&stream, static_cast<uLong>(raw.size())));
    stream.next_in = const_cast<Bytef*>(raw.data());
    stream.avail_in = static_cast<uInt>(raw.size());
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    // Cuts the buffer from the worst-case bound down to the bytes produced. The total is read
    // while the stream is still set up.
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

std::vector<std::uint8_t> ZlibDecompress(const std::vector<std::uint8_t>& zipped,
                                         std::size_t size) {
    z_stream stream{};
    inflateInit2(&stream, 15 + 16);
    // The caller must pass the full decompressed size, because the output buffer does not grow.
    std::vector<std::uint8_t> out(size);
    stream.next_in = const_cast<Bytef*>(zipped.data());
    stream.avail_in = static_cast<uInt>(zipped.size());
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    inflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    inflateEnd(&stream);
    return out;
}

void Gzip(BarVerdicts& verdicts) {
    constexpr double kBar = 1.2;
    const std::pair<std::size_t, const char*> sizes[] = {
        {1u << 10, "1 KB"}, {64u << 10, "64 KB"}, {4u << 20, "4 MB"}};
    for (const auto& [size, label] : sizes) {
        const std::vector<std::uint8_t> raw = DataSetText(size);
        const std::vector<std::uint8_t> zipped = ZlibCompress(raw);
        // Each side reads what the other wrote, so an error that CompressTool made alike in both
        // directions would still show. A mismatch counts as a failed bar, and that size is not
        // timed.
        if (CompressTool::Decompress(zipped) != raw ||
            ZlibDecompress(CompressTool::Compress(raw), size) != raw) {
            verdicts.NotMeasured(label, "the gzip round trip lost bytes");
            continue;
        }
        // About 64 MB a timed run, so that short calls are timed in bulk.
        const int repeats = static_cast<int>((std::size_t{64} << 20) / size / 8) + 1;
        // The items are bytes, so the printed times are nanoseconds per byte. For the three sizes
        // repeats is 8,193, 129 and 3. Compression, the slower direction, takes about a quarter of
        // that: 2,049, 33 and 1.
        Print(verdicts, std::string("gzip compression of ") + label + " vs. zlib",
              PerItem(
                  9, repeats / 4 + 1, double(size),
                  [&] { DoNotOptimize(CompressTool::Compress(raw)); },
                  [&] { DoNotOptimize(ZlibCompress(raw)); }),
              &kBar);
        Print(
            verdicts, std::string("gzip decompression of ") + label + " vs. zlib",
            PerItem(
                9, repeats, double(size), [&] { DoNotOptimize(CompressTool::Decompress(zipped)); },
                [&] { DoNotOptimize(ZlibDecompress(zipped, size)); }),
            &kBar);
    }
}

}  // namespace

// Arguments name the parts to run ("format", "amounts", "tables", "gzip"); none runs all.
int main(int argc, char** argv) {
    const std::map<std::string, void (*)(BarVerdicts&)> parts = {
        {"format", Formats}, {"amounts", Amounts}, {"tables", Tables}, {"gzip", Gzip}};
    std::vector<void (*)(BarVerdicts&)> chosen;
    for (int i = 1; i < argc; ++i) {
        const auto part = parts.find(argv[i]);
        if (part == parts.end()) {
            std::fprintf(stderr, "common_bench: unknown part \"%s\"\n", argv[i]);
            // An unknown name ends the program before any part has run, with a status distinct
            // from the 1 of a failed bar.
            return 2;
        }
        // Parts run in the order given, and a name given twice runs twice.
        chosen.push_back(part->second);
    }
    if (chosen.empty()) {
        chosen = {Formats, Amounts, Tables, Gzip};
    }
    // One object collects the verdicts of all chosen parts, so a single failed bar decides the
    // exit status even when later ones hold.
    BarVerdicts verdicts;
    for (auto part : chosen) {
        part(verdicts);
    }
    return verdicts.status();
}
