// The start-up content update against peers measured in the same run, with content made by the
// content builder and served by nginx on loopback:
//   1. launches from a fresh data folder that fetch every start-up file through DownloadMgr and
//      AssetDownload with uncapped frames (request, signature and digest checks, atomic store,
//      record), against `curl -K` fetching the same files followed by `md5sum` of them: 2,000
//      files of 16 KB and 4 files of 64 MB, with one worker (the bars; with four for comparison),
//      each with the launch's peak memory growth;
//   2. launches with 1 and with 4 download workers at 60 frames per second: files per second.
// The app package is of an older version without the files, so each launch unpacks, asks the
// server and downloads them all.

#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <exception>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "alternating_runs.h"
#include "bar_verdicts.h"
#include "framework/common/FrameworkSettings.h"
#include "framework/common/Global.h"
#include "framework/startup/DownloadMgr.h"
#include "pattern_bytes.h"
#include "peak_memory.h"
#include "platform/device.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/scene.h"
#include "support/content_fixture.h"
#include "support/nginx_server.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr const char* kServerFolder = "Android/StreamingAssets";
constexpr const char* kPackageVersion = "1.0.0";
constexpr const char* kServerVersion = "1.0.1";
// A launch that has not completed by then has failed.
constexpr auto kLaunchDeadline = std::chrono::minutes(2);
constexpr double kMemoryBarMegabytes = 16;

void WriteFile(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// The tests' framework settings with another worker count; their signing key checks the builds.
std::string SettingsWithWorkers(int workers) {
    std::ifstream in(test_support::ContentSource() / FrameworkSettings::kFileName);
    nlohmann::json settings = nlohmann::json::parse(in);
    settings["downloadWorkerCount"] = workers;
    return settings.dump(2);
}

// The subject syncs the file system as it stores; what the run before left unwritten goes to the
// disk first, so that neither side pays for the other's writes.
void StartClean() {
    ::sync();
}

// A server folder holding count first-package files of size bytes at the server version, and app
// packages of the older version without them, one per worker count.
class UpdateContent {
  public:
    UpdateContent(const fs::path& folder, int count, std::size_t size,
                  const std::vector<int>& workerCounts) {
        nlohmann::json files = nlohmann::json::array();
        for (int i = 0; i < count; ++i) {
            const std::string name =
                "DownLoad/AssetBundles/Update/file" + std::to_string(i) + ".bytes";
            const std::string source = "files/" + std::to_string(i) + ".bytes";
            WriteFile(folder / "source" / source, Pattern(size, static_cast<std::uint32_t>(i + 3)));
            files.push_back({{"file", name}, {"source", source}, {"first", true}});
            names_.push_back(name);
        }
        WriteFile(folder / "source/content.json",
                  nlohmann::json{{"version", kServerVersion}, {"files", files}}.dump());
        const content_builder::BuildOutput server = content_builder::Build(
            folder / "source", folder / "server-build", test_support::TestSigningKey());
        serverRoot_ = server.serverFolder;
        // Only the server folder is served; the sources and the newer package go.
        fs::remove(server.package);
        fs::remove_all(folder / "source");

        for (int workers : workerCounts) {
            const fs::path source = folder / ("package-source-" + std::to_string(workers));
            WriteFile(source / "content.json", nlohmann::json{{"version", kPackageVersion}}.dump());
            WriteFile(source / FrameworkSettings::kFileName, SettingsWithWorkers(workers));
            packages_[workers] =
                content_builder::Build(source, folder / ("package-" + std::to_string(workers)),
                                       test_support::TestSigningKey())
                    .package;
        }
    }

    const fs::path& serverRoot() const { return serverRoot_; }
    fs::path serverFiles() const { return serverRoot_ / kServerFolder; }
    const fs::path& package(int workers) const { return packages_.at(workers); }
    // The downloaded files' names, relative to the data folder.
    const std::vector<std::string>& names() const { return names_; }

  private:
    fs::path serverRoot_;
    std::map<int, fs::path> packages_;
    std::vector<std::string> names_;
};

// The last lines of the launches' log, for a launch that failed.
class LogTail final : public engine::LogSink {
  public:
    void Write(engine::LogLevel, std::string_view line) override {
        const std::lock_guard lock(mutex_);
        lines_.emplace_back(line);
        if (lines_.size() > 8) {
            lines_.pop_front();
        }
    }
    std::string text() const {
        const std::lock_guard lock(mutex_);
        std::string joined;
        for (const std::string& line : lines_) {
            joined += "\n    " + line;
        }
        return joined;
    }

  private:
    mutable std::mutex mutex_;
    std::deque<std::string> lines_;
};

// Launches of the app, each on a fresh engine and a fresh data folder, driven until the start-up
// update reports completion.
class Launcher {
  public:
    Launcher(const fs::path& folder, const UpdateContent& content,
             const test_support::NginxServer& nginx)
        : folder_(folder), content_(content), serverUrl_(nginx.Url("/")) {
        // The launches log here rather than on the terminal, as the peer is quiet.
        engine::Log::ClearSinks();
        engine::Log::AddSink(log_);
    }

    // The seconds from the start of the update to its completion, frames of frameSeconds each
    // (0: uncapped, otherwise slept to that cap); 0 when it failed, and failure() says why.
    // After a failed launch the figures are void, and no further launch runs.
    double Timed(int workers, double frameSeconds) {
        return failure_.empty() ? Run(workers, frameSeconds).value_or(0) : 0;
    }
    // As Timed; nothing when it failed.
    std::optional<double> Run(int workers, double frameSeconds) {
        const fs::path data = folder_ / "data";
        fs::remove_all(data);
        fs::create_directories(data);
        StartClean();
        engine::DeviceProfile profile;
        profile.platform = engine::PlatformKind::Android;
        profile.writableDataFolder = data.string();
        profile.appPackagePath = content_.package(workers).string();
        profile.packageDataFolder = (folder_ / "package-data").string();
        const engine::ScopedDevice device(profile);
        std::optional<double> seconds;
        {
            engine::Engine engine;
            engine::GameObject::Create("Global")->AddComponent<Global>();
            DownloadMgr& planner = DownloadMgr::Instance();
            planner.Reset();
            DownloadMgr::SetDownLoadInfo(kServerFolder, serverUrl_);
            bool complete = false;
            const auto start = Clock::now();
            planner.InitStreamingAssets([&] { complete = true; }, [](std::int32_t) {}, [] {},
                                        [](std::int32_t) {}, [] {}, [] {});
            const auto frame = std::chrono::duration_cast<Clock::duration>(
                std::chrono::duration<double>(frameSeconds));
            while (!complete && Clock::now() - start < kLaunchDeadline) {
                // A frame starts no sooner than one frame time after the one before.
                const auto frameStart = Clock::now();
                engine.Step(frameSeconds);
                std::this_thread::sleep_until(frameStart + frame);
            }
            if (complete) {
                seconds = std::chrono::duration<double>(Clock::now() - start).count();
            }
            planner.Reset();
        }
        if (!seconds) {
            failure_ = "the update did not complete; last log lines:" + log_->text();
        } else if (const std::string missing = FirstMissing(data); !missing.empty()) {
            failure_ = "the update completed without " + missing;
            seconds.reset();
        }
        return seconds;
    }
    // Why the last launch that failed failed; empty while none has.
    const std::string& failure() const { return failure_; }

  private:
    // The first file that is not stored whole, or empty.
    std::string FirstMissing(const fs::path& data) const {
        for (const std::string& name : content_.names()) {
            std::error_code error;
            if (fs::file_size(data / name, error) != fs::file_size(content_.serverFiles() / name)) {
                return name;
            }
        }
        return {};
    }

    fs::path folder_;
    const UpdateContent& content_;
    std::string serverUrl_;
    std::string failure_;
    std::shared_ptr<LogTail> log_ = std::make_shared<LogTail>();
};

// `curl -K` fetching the version file, its signature and every file of the update from the same
// server into a fresh folder, then `md5sum` of the fetched files.
class CurlPeer {
  public:
    CurlPeer(const fs::path& folder, const UpdateContent& content,
             const test_support::NginxServer& nginx)
        : output_(folder / "curl") {
        std::vector<std::string> names = {"VersionFile.txt", "VersionFile.txt.sig"};
        names.insert(names.end(), content.names().begin(), content.names().end());
        std::ofstream config(folder / "curl.config");
        std::ofstream hashed(folder / "curl.names");
        for (const std::string& name : names) {
            config << "url = \"" << nginx.Url("/" + std::string(kServerFolder) + "/" + name)
                   << "\"\noutput = \"" << (output_ / name).string() << "\"\n";
            hashed << name << "\n";
        }
        command_ = "curl -s --fail --create-dirs -K " + (folder / "curl.config").string() +
                   " && cd " + output_.string() + " && xargs -a " +
                   (folder / "curl.names").string() + " md5sum -b > /dev/null";
    }

    double Run() {
        fs::remove_all(output_);
        StartClean();
        return Seconds([&] { failed_ = failed_ || std::system(command_.c_str()) != 0; });
    }
    // Why a run failed; empty while none has.
    std::string failure() const { return failed_ ? "the peer failed: " + command_ : ""; }

  private:
    fs::path output_;
    std::string command_;
    bool failed_ = false;
};

void ReportRatio(const std::string& what, double subject, double peer) {
    std::printf("%s: %.1f ms against %.1f ms, ratio %.2f", what.c_str(), subject * 1e3, peer * 1e3,
                subject / peer);
}

// The update of count files of size bytes with uncapped frames against curl, with one worker
// (the bar) and with four, and the peak memory growth of one more launch with one worker.
void PathAgainstCurl(BarVerdicts& verdicts, const fs::path& folder, const std::string& what,
                     int count, std::size_t size, int runs, double bar) {
    const std::string timeBar = what + ", the update against curl -K and md5sum";
    const std::string memoryBar = "peak memory growth during the update of " + what;
    fs::create_directories(folder);
    const UpdateContent content(folder, count, size, {1, 4});
    const test_support::NginxServer nginx(folder / "nginx", content.serverRoot());
    Launcher launcher(folder, content, nginx);
    CurlPeer peer(folder, content, nginx);

    const auto [ours, theirs] = CompareTimed(
        runs, [&] { return launcher.Timed(1, 0.0); }, [&] { return peer.Run(); });
    const auto [oursWithFour, theirsAgain] = CompareTimed(
        runs, [&] { return launcher.Timed(4, 0.0); }, [&] { return peer.Run(); });
    if (const std::string failure = launcher.failure() + peer.failure(); !failure.empty()) {
        verdicts.NotMeasured(timeBar.c_str(), failure.c_str());
        verdicts.NotMeasured(memoryBar.c_str(), failure.c_str());
        return;
    }
    ReportRatio(timeBar, ours, theirs);
    std::printf(" (bar: at most %.2f)", bar);
    verdicts.Print(ours / theirs <= bar);
    ReportRatio(timeBar + ", 4 workers", oursWithFour, theirsAgain);
    std::printf("\n");

    const PeakMemoryGrowth growth;
    if (!launcher.Run(1, 0.0)) {
        verdicts.NotMeasured(memoryBar.c_str(), launcher.failure().c_str());
        return;
    }
    const double megabytes = double(growth.growthKilobytes()) / 1024;
    std::printf("%s: %.1f MB (bar: under %.0f MB)", memoryBar.c_str(), megabytes,
                kMemoryBarMegabytes);
    verdicts.Print(megabytes < kMemoryBarMegabytes);
}

// Files per second with 1 and with 4 workers at 60 frames per second.
void WorkersAtSixtyFrames(BarVerdicts& verdicts, const fs::path& folder) {
    const char* what = "files per second at 60 frames per second, 4 workers against 1";
    constexpr int kFiles = 240;
    constexpr double kBar = 3;
    constexpr double kFrameSeconds = 1.0 / 60;
    fs::create_directories(folder);
    const UpdateContent content(folder, kFiles, 16u << 10, {1, 4});
    const test_support::NginxServer nginx(folder / "nginx", content.serverRoot());
    Launcher launcher(folder, content, nginx);

    const auto [one, four] = CompareTimed(
        2, [&] { return launcher.Timed(1, kFrameSeconds); },
        [&] { return launcher.Timed(4, kFrameSeconds); });
    if (!launcher.failure().empty()) {
        verdicts.NotMeasured(what, launcher.failure().c_str());
        return;
    }
    const double oneRate = kFiles / one;
    const double fourRate = kFiles / four;
    std::printf("%s: %.1f against %.1f files per second, ratio %.2f (bar: at least %.2f)", what,
                fourRate, oneRate, fourRate / oneRate, kBar);
    verdicts.Print(fourRate >= kBar * oneRate);
}

}  // namespace

// Arguments name the parts to run ("path", "workers"); none runs both.
int main(int argc, char** argv) {
    bool path = argc == 1;
    bool workers = argc == 1;
    for (int i = 1; i < argc; ++i) {
        const std::string part = argv[i];
        if (part == "path") {
            path = true;
        } else if (part == "workers") {
            workers = true;
        } else {
            std::fprintf(stderr, "update_bench: unknown part \"%s\"\nusage: %s [path] [workers]\n",
                         argv[i], argv[0]);
            return 2;
        }
    }
    char pattern[] = "/tmp/update-bench-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) {
        std::perror("update_bench: no temporary folder");
        return 1;
    }
    const fs::path folder = pattern;
    BarVerdicts verdicts;
    try {
        if (path) {
            PathAgainstCurl(verdicts, folder / "small", "2,000 files of 16 KB", 2000, 16u << 10, 7,
                            1.5);
            fs::remove_all(folder / "small");
            PathAgainstCurl(verdicts, folder / "large", "4 files of 64 MB", 4, 64u << 20, 3, 1.3);
            fs::remove_all(folder / "large");
        }
        if (workers) {
            WorkersAtSixtyFrames(verdicts, folder / "workers");
        }
    } catch (const std::exception& error) {
        // Content that cannot be built or a server that does not start: nothing is measured.
        std::fprintf(stderr, "update_bench: %s\n", error.what());
        fs::remove_all(folder);
        return 1;
    }
    fs::remove_all(folder);
    return verdicts.status();
}
