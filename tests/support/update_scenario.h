#pragma once
// A content update from end to end: a content source generated here, built by the content
// builder into app packages and server versions, a server folder that serves one of them, and
// launches of the app on a device whose data folder persists between them, each in a fresh
// engine as a new process would run it.
//
//   UpdateScenario scenario;
//   scenario.Install(scenario.Build("1.0.0"));
//   scenario.Change(UpdateScenario::kFirstText);
//   scenario.Publish(scenario.Build("1.0.1"));
//   NginxServer nginx(scenario.temp() / "nginx", scenario.ServerRoot());
//   ScenarioLaunch launch(scenario, nginx.Url("/"));
//   ASSERT_TRUE(launch.Run());

#include <any>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "framework/common/FrameworkSettings.h"
#include "framework/common/Global.h"
#include "framework/core/UIDispatcher.h"
#include "framework/startup/DownloadMgr.h"
#include "framework/startup/VersionFile.h"
#include "platform/device.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/verify.h"
#include "support/content_fixture.h"
#include "support/loopback_server.h"
#include "support/step_until.h"
#include "support/temp_dir.h"

namespace test_support {

class UpdateScenario {
  public:
    // The generated source: first-package files, files fetched on demand, and one file large
    // enough that an interrupted download of it resumes. That one is not in the package (no launch
    // unpacks it), but the package's version file lists it, so a new one downloads at start-up.
    static constexpr const char* kFirstText = "DownLoad/Datas/first_a.txt";
    static constexpr const char* kFirstTable = "DownLoad/Datas/first_b.txt";
    static constexpr const char* kFirstBundle = "DownLoad/AssetBundles/Panel/first_c.bytes";
    static constexpr const char* kLarge = "DownLoad/AssetBundles/Large/large.bytes";
    static constexpr const char* kPageA = "DownLoad/AssetBundles/Page/page_a.bytes";
    static constexpr const char* kPageB = "DownLoad/AssetBundles/Page/page_b.bytes";
    static constexpr const char* kPageC = "DownLoad/AssetBundles/Page/page_c.bytes";
    static constexpr std::size_t kLargeBytes = std::size_t{5} << 20;

    struct SourceFile {
        std::size_t size;
        bool first;
        // Raised by Change: the file's bytes differ in every revision.
        std::uint32_t revision = 0;
    };

    UpdateScenario() {
        files = {{kFirstText, {300, true}},     {kFirstTable, {2000, true}},
                 {kFirstBundle, {20000, true}}, {kLarge, {kLargeBytes, false}},
                 {kPageA, {30000, false}},      {kPageB, {40000, false}},
                 {kPageC, {5000, false}}};
        std::filesystem::create_directories(ServerRoot() / kStreamingFolder);
        std::filesystem::create_directories(DataFolder());
    }

    // The source of the next Build, by output path.
    std::map<std::string, SourceFile> files;
    // The framework settings' downloadWorkerCount in the next Build.
    std::int32_t downloadWorkerCount = 1;

    // The bytes file has in the current source.
    std::string Bytes(const std::string& file) const {
        const SourceFile& source = files.at(file);
        std::uint32_t seed = 2166136261u + source.revision;
        for (const char c : file) {
            seed = (seed ^ static_cast<unsigned char>(c)) * 16777619u;
        }
        return PatternBytes(source.size, seed | 1);
    }
    void Change(const std::string& file) { ++files.at(file).revision; }

    // Builds the current source as version.
    content_builder::BuildOutput Build(const std::string& version) {
        const std::filesystem::path source = temp_ / "source";
        std::filesystem::remove_all(source);
        nlohmann::json entries = nlohmann::json::array();
        for (const auto& [file, description] : files) {
            temp_.Write("source/" + file, Bytes(file));
            entries.push_back({{"file", file}, {"source", file}, {"first", description.first}});
        }
        temp_.Write("source/content.json",
                    nlohmann::json{{"version", version}, {"files", entries}}.dump());
        nlohmann::json settings = nlohmann::json::parse(
            ReadFile(ContentSource() / std::string(FrameworkSettings::kFileName)));
        settings["downloadWorkerCount"] = downloadWorkerCount;
        temp_.Write("source/" + std::string(FrameworkSettings::kFileName), settings.dump());
        return content_builder::Build(source, temp_ / "builds" / std::to_string(builds_++),
                                      TestSigningKey());
    }

    // The device runs build's app package from the next launch on.
    void Install(const content_builder::BuildOutput& build) { package_ = build.package; }

    // The server folder serves build from now on.
    void Publish(const content_builder::BuildOutput& build) {
        const std::filesystem::path served = ServerRoot() / kStreamingFolder;
        std::filesystem::remove_all(served);
        std::filesystem::copy(build.serverFolder / kStreamingFolder, served,
                              std::filesystem::copy_options::recursive);
    }

    enum class Signing { TestKey, ForeignKey, None };
    // Replaces the server's version file with text, signed as asked.
    void PublishVersionFile(const std::string& text, Signing signing = Signing::TestKey) {
        const std::filesystem::path file = ServerFile(std::string(VersionFile::kFileName));
        std::ofstream(file, std::ios::binary) << text;
        const std::filesystem::path signature =
            file.string() + std::string(engine::kSignatureSuffix);
        std::filesystem::remove(signature);
        if (signing != Signing::None) {
            const engine::SigningKey key = signing == Signing::TestKey
                                               ? engine::SigningKey::Load(TestSigningKey())
                                               : engine::SigningKey::Generate();
            std::ofstream(signature, std::ios::binary) << engine::SignatureFileText(key.Sign(text));
        }
    }

    // The folder a web server serves: it holds "Android/StreamingAssets".
    std::filesystem::path ServerRoot() const { return temp_ / "www"; }
    std::filesystem::path ServerFile(const std::string& relative) const {
        return ServerRoot() / kStreamingFolder / relative;
    }
    std::string ServerVersionFile() const {
        return ReadFile(ServerFile(std::string(VersionFile::kFileName)));
    }

    std::filesystem::path DataFolder() const { return temp_ / "data"; }
    std::filesystem::path DataFile(const std::string& relative) const {
        return DataFolder() / relative;
    }
    std::string LocalVersionFile() const {
        return ReadFile(DataFile(std::string(VersionFile::kFileName)));
    }
    std::string NoFristPageRecord() const {
        return ReadFile(DataFile(std::string(VersionFile::kNoFristPageFileName)));
    }

    // The files of the data folder's "DownLoad/" whose bytes are not the server's, or that the
    // server does not have; empty when the local content is a faithful part of the server's.
    std::vector<std::string> FilesUnlikeServer() const {
        std::vector<std::string> unlike;
        const std::filesystem::path content = DataFolder() / "DownLoad";
        if (!std::filesystem::exists(content)) {
            return unlike;
        }
        for (const auto& item : std::filesystem::recursive_directory_iterator(content)) {
            if (!item.is_regular_file()) {
                continue;
            }
            const std::string relative =
                std::filesystem::relative(item.path(), DataFolder()).generic_string();
            const std::filesystem::path server = ServerFile(relative);
            if (!std::filesystem::exists(server) || ReadFile(server) != ReadFile(item.path())) {
                unlike.push_back(relative);
            }
        }
        return unlike;
    }

    engine::DeviceProfile Profile() const {
        engine::DeviceProfile profile;
        profile.platform = engine::PlatformKind::Android;
        profile.writableDataFolder = DataFolder().string();
        profile.appPackagePath = package_.string();
        profile.packageDataFolder = (temp_ / "package").string();
        return profile;
    }

    const TempDir& temp() const { return temp_; }

  private:
    static constexpr const char* kStreamingFolder = "Android/StreamingAssets";

    TempDir temp_;
    std::filesystem::path package_;
    int builds_ = 0;
};

// One launch of the app: a fresh engine on the scenario's device, a Global that reads the
// installed package's framework settings, and the planner started with the six callbacks
// against the server at serverAddress (ending with "/"), as the start-up driver starts it.
class ScenarioLaunch {
  public:
    ScenarioLaunch(const UpdateScenario& scenario, const std::string& serverAddress,
                   double frameSeconds = 0.05)
        : device_(scenario.Profile()), frameSeconds_(frameSeconds) {
        engine::GameObject::Create("Global")->AddComponent<Global>();
        UIDispatcher::Instance().AddEventListener(UIDispatcher::Const_DownLoadNoPageAsset,
                                                  onNoPageAsset_);
        DownloadMgr& planner = DownloadMgr::Instance();
        planner.Reset();
        DownloadMgr::SetDownLoadInfo("Android/StreamingAssets", serverAddress);
        planner.InitStreamingAssets(
            [this] { ++initComplete; }, [this](std::int32_t count) { startDownload = count; },
            [this] { ++itemLoadComplete; }, [this](std::int32_t count) { startDecompress = count; },
            [this] { ++decompressing; }, [this] { ++checkVersionUpdateApp; });
    }
    ~ScenarioLaunch() {
        UIDispatcher::Instance().RemoveEventListener(UIDispatcher::Const_DownLoadNoPageAsset,
                                                     onNoPageAsset_);
        DownloadMgr::Instance().Reset();
    }
    ScenarioLaunch(const ScenarioLaunch&) = delete;
    ScenarioLaunch& operator=(const ScenarioLaunch&) = delete;

    // Steps frames until the start-up work has ended (the content is ready, or the app must be
    // updated); false when it did not end in time.
    bool Run() {
        return StepUntil([this] { return initComplete > 0 || checkVersionUpdateApp > 0; });
    }
    bool StepUntil(const std::function<bool()>& done) {
        return test_support::StepUntil(engine_, done, frameSeconds_);
    }
    void Step() { engine_.Step(frameSeconds_); }
    // The engine's real time, in seconds since the launch.
    double Now() const { return engine_.clock().unscaledTime; }

    // Declared first: it sees every line of the launch.
    engine::ScopedLogCapture log;
    int initComplete = 0;
    std::optional<std::int32_t> startDownload;
    int itemLoadComplete = 0;
    std::optional<std::int32_t> startDecompress;
    int decompressing = 0;
    int checkVersionUpdateApp = 0;
    // The names raised with "Const_DownLoadNoPageAsset", in order.
    std::vector<std::string> noPageAssets;

  private:
    engine::Engine engine_;
    engine::ScopedDevice device_;
    double frameSeconds_;
    UIDispatcher::Handler onNoPageAsset_ = UIDispatcher::Handler::FromCallable(
        [this](const std::any& name) { noPageAssets.push_back(std::any_cast<std::string>(name)); });
};

}  // namespace test_support
