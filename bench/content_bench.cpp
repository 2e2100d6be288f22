// Content loading and web requests, each against a peer measured in the same run:
//   1. loading a 16 MB bundle and taking all its assets, against reading the file raw;
//   2. a 64 MB body through a web request from nginx on loopback, against the curl program
//      fetching the same address, with the process's peak memory growth;
//   3. 2,000 files of 16 KB fetched one after another with uncapped frames, against `curl -K`;
//   4. one bare request for a 16 KB file, with uncapped frames and at 60 frames a second paced in
//      real time, against the same transfer by libcurl's easy interface.
// nginx is started here on a free loopback port with a configuration in a temporary folder.

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "alternating_runs.h"
#include "bar_verdicts.h"
#include "pattern_bytes.h"
#include "peak_memory.h"
#include "platform/content.h"
#include "platform/engine.h"
#include "platform/http.h"
#include "support/nginx_server.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kWebBar = "64 MB from nginx, web request against curl";
constexpr const char* kMemoryBar = "peak memory growth during the 64 MB request";

void WriteFile(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string ReadRaw(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::string bytes(fs::file_size(path), '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return bytes;
}

// A mono 16-bit WAV of frames samples.
std::string Wav(std::size_t frames) {
    auto put32 = [](std::string& out, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<char>(v >> (8 * i)));
    };
    auto put16 = [](std::string& out, std::uint16_t v) {
        out.push_back(static_cast<char>(v));
        out.push_back(static_cast<char>(v >> 8));
    };
    std::string data = Pattern(frames * 2, 7);
    std::string wav = "RIFF";
    put32(wav, static_cast<std::uint32_t>(36 + data.size()));
    wav += "WAVEfmt ";
    put32(wav, 16);
    put16(wav, 1);
    put16(wav, 1);
    put32(wav, 44100);
    put32(wav, 88200);
    put16(wav, 2);
    put16(wav, 16);
    wav += "data";
    put32(wav, static_cast<std::uint32_t>(data.size()));
    return wav + data;
}

void Report(const char* what, double subject, double peer) {
    std::printf("%s: %.1f ms against %.1f ms, ratio %.2f\n", what, subject * 1e3, peer * 1e3,
                subject / peer);
}

void Report(BarVerdicts& verdicts, const char* what, double subject, double peer, double bar) {
    const double ratio = subject / peer;
    std::printf("%s: %.1f ms against %.1f ms, ratio %.2f (bar: at most %.2f)", what, subject * 1e3,
                peer * 1e3, ratio, bar);
    verdicts.Print(ratio <= bar);
}

void BundleAgainstRawRead(BarVerdicts& verdicts, const fs::path& folder) {
    engine::ZipWriter writer;
    nlohmann::json manifest = {{"assets", nlohmann::json::array()}};
    auto add = [&](const std::string& name, const std::string& type, const std::string& entry,
                   std::string bytes) {
        manifest["assets"].push_back({{"name", name}, {"type", type}, {"entry", entry}});
        writer.Add(entry, std::move(bytes), false);
    };
    for (int i = 0; i < 14; ++i) {
        add("blob" + std::to_string(i), "bytes", "blob" + std::to_string(i) + ".bin",
            Pattern(1 << 20, static_cast<std::uint32_t>(i + 1)));
    }
    add("music", "sound", "music.wav", Wav(1 << 19));  // 1 MB of samples
    for (int i = 0; i < 200; ++i) {
        add("panel" + std::to_string(i), "template", "panel" + std::to_string(i) + ".json",
            R"({"name": "panel", "children": [{"name": "a"}, {"name": "b"}]})");
        add("text" + std::to_string(i), "text", "text" + std::to_string(i) + ".txt",
            Pattern(4000, static_cast<std::uint32_t>(i + 99)));
    }
    writer.Add("manifest.json", manifest.dump());
    const fs::path bundle = folder / "big.bytes";
    writer.Write(bundle);

    std::size_t taken = 0;
    std::size_t read = 0;
    constexpr int kRuns = 101;
    auto [load, raw] = Compare(
        kRuns,
        [&] {
            auto loaded = engine::AssetBundle::LoadFromFile(bundle);
            for (const auto& name : loaded->GetAllAssetNames()) {
                taken += loaded->LoadAsset(name) ? 1 : 0;
            }
        },
        [&] { read += ReadRaw(bundle).size(); });
    std::printf("bundle of %.1f MB, %zu assets\n", double(fs::file_size(bundle)) / (1 << 20),
                taken / (kRuns + 1));
    Report(verdicts, "16 MB bundle load and take all, against a raw read", load, raw, 1.3);
}

// Steps uncapped frames until the request is done.
void Drive(engine::Engine& engine, const engine::WebRequest& request) {
    while (!request.isDone()) {
        engine.Step(0.0);
    }
}

// The peer of one bare request: libcurl's easy interface, its handle kept between transfers so
// that the connection is reused, as the subject's is.
class EasyCurl {
  public:
    EasyCurl() : easy_(curl_easy_init()) {
        curl_easy_setopt(easy_, CURLOPT_WRITEFUNCTION, &EasyCurl::Take);
        curl_easy_setopt(easy_, CURLOPT_WRITEDATA, &body_);
    }
    ~EasyCurl() { curl_easy_cleanup(easy_); }
    EasyCurl(const EasyCurl&) = delete;
    EasyCurl& operator=(const EasyCurl&) = delete;

    // The body's size; 0 when the transfer failed.
    std::size_t Get(const std::string& address) {
        body_.clear();
        curl_easy_setopt(easy_, CURLOPT_URL, address.c_str());
        return curl_easy_perform(easy_) == CURLE_OK ? body_.size() : 0;
    }

  private:
    static std::size_t Take(char* data, std::size_t size, std::size_t count, void* user) {
        static_cast<std::string*>(user)->append(data, size * count);
        return size * count;
    }
    CURL* easy_;
    std::string body_;
};

// One request for a 16 KB file, issued at the end of a frame as a routine would, until the frame
// that sees it done has run: with uncapped frames, and at 60 frames a second paced in real time
// (the bar: at most one frame beyond the peer's transfer time).
void SmallFileAtFrames(BarVerdicts& verdicts, engine::Engine& engine,
                       const test_support::NginxServer& nginx,
                       const engine::RequestOptions& options) {
    using Clock = std::chrono::steady_clock;
    const std::string address = nginx.Url("/small/0.bin");
    constexpr std::size_t kSize = 16u << 10;
    bool failed = false;
    auto ours = [&](double frameSeconds) {
        const auto frame = std::chrono::duration_cast<Clock::duration>(
            std::chrono::duration<double>(frameSeconds));
        auto frameStart = Clock::now();
        engine.Step(frameSeconds);
        const auto start = Clock::now();
        auto request = engine::WebRequest::Get(address, options);
        while (!request->isDone()) {
            std::this_thread::sleep_until(frameStart + frame);
            frameStart = Clock::now();
            engine.Step(frameSeconds);
        }
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        failed = failed || !request->succeeded() || request->bodySize() != kSize;
        return seconds;
    };
    EasyCurl easy;
    auto theirs = [&] { return Seconds([&] { failed = failed || easy.Get(address) != kSize; }); };
    const auto [uncapped, peerUncapped] = CompareTimed(
        201, [&] { return ours(0.0); }, theirs);
    constexpr double kFrame = 1.0 / 60;
    const auto [paced, peerPaced] = CompareTimed(
        61, [&] { return ours(kFrame); }, theirs);
    const char* bar = "one 16 KB request at 60 frames a second, beyond libcurl's easy transfer";
    if (failed) {
        verdicts.NotMeasured(bar, "a 16 KB request failed");
        return;
    }
    Report("one 16 KB request with uncapped frames, against libcurl's easy interface", uncapped,
           peerUncapped);
    std::printf("%s: %.2f ms against %.2f ms, %.2f ms beyond (bar: at most one frame, %.2f ms)",
                bar, paced * 1e3, peerPaced * 1e3, (paced - peerPaced) * 1e3, kFrame * 1e3);
    verdicts.Print(paced - peerPaced <= kFrame);
}

void WebAgainstCurl(BarVerdicts& verdicts, const fs::path& folder) {
    const fs::path www = folder / "www";
    WriteFile(www / "big.bin", Pattern(64u << 20, 5));
    for (int i = 0; i < 2000; ++i) {
        WriteFile(www / "small" / (std::to_string(i) + ".bin"),
                  Pattern(16u << 10, static_cast<std::uint32_t>(i + 11)));
    }
    test_support::NginxServer nginx(folder / "nginx", www);
    engine::Engine engine;

    engine::RequestOptions options;
    options.temporaryFolder = folder / "spill";
    // Peak memory of one request.
    const PeakMemoryGrowth growth;
    auto probe = engine::WebRequest::Get(nginx.Url("/big.bin"), options);
    Drive(engine, *probe);
    probe->SaveTo(folder / "ours.bin");
    const long grown = growth.growthKilobytes();
    if (!probe->succeeded() || fs::file_size(folder / "ours.bin") != (64u << 20)) {
        const std::string why = "the 64 MB request failed: " + probe->error();
        verdicts.NotMeasured(kWebBar, why.c_str());
        verdicts.NotMeasured(kMemoryBar, why.c_str());
        return;
    }
    probe.reset();

    const std::string curl =
        "curl -s -o " + (folder / "curl.bin").string() + " " + nginx.Url("/big.bin");
    auto [ours, theirs] = Compare(
        7,
        [&] {
            auto request = engine::WebRequest::Get(nginx.Url("/big.bin"), options);
            Drive(engine, *request);
            request->SaveTo(folder / "ours.bin");
        },
        [&] { (void)std::system(curl.c_str()); });
    Report(verdicts, kWebBar, ours, theirs, 1.3);
    std::printf("%s: %.1f MB (bar: under 16 MB)", kMemoryBar, double(grown) / 1024);
    verdicts.Print(grown < 16 * 1024);

    std::ofstream list(folder / "list.txt");
    for (int i = 0; i < 2000; ++i) {
        list << "url = \"" << nginx.Url("/small/" + std::to_string(i) + ".bin") << "\"\n"
             << "output = \"" << (folder / "curl-small" / (std::to_string(i) + ".bin")).string()
             << "\"\n";
    }
    list.close();
    fs::create_directories(folder / "ours-small");
    const std::string curlList = "curl -s --create-dirs -K " + (folder / "list.txt").string();
    auto [sequential, batch] = Compare(
        3,
        [&] {
            for (int i = 0; i < 2000; ++i) {
                auto request = engine::WebRequest::Get(
                    nginx.Url("/small/" + std::to_string(i) + ".bin"), options);
                Drive(engine, *request);
                request->SaveTo(folder / "ours-small" / (std::to_string(i) + ".bin"));
            }
        },
        [&] { (void)std::system(curlList.c_str()); });
    Report("2,000 files of 16 KB one after another, web requests against curl -K", sequential,
           batch);
    SmallFileAtFrames(verdicts, engine, nginx, options);
}

}  // namespace

// Arguments name the parts to run ("bundle", "web"); none runs both.
int main(int argc, char** argv) {
    bool bundle = argc == 1;
    bool web = argc == 1;
    for (int i = 1; i < argc; ++i) {
        const std::string part = argv[i];
        if (part == "bundle") {
            bundle = true;
        } else if (part == "web") {
            web = true;
        } else {
            std::fprintf(stderr, "content_bench: unknown part \"%s\"\nusage: %s [bundle] [web]\n",
                         argv[i], argv[0]);
            return 2;
        }
    }
    char pattern[] = "/tmp/content-bench-XXXXXX";
    const fs::path folder = ::mkdtemp(pattern);
    BarVerdicts verdicts;
    if (bundle) {
        BundleAgainstRawRead(verdicts, folder);
    }
    if (web) {
        WebAgainstCurl(verdicts, folder);
    }
    fs::remove_all(folder);
    return verdicts.status();
}
