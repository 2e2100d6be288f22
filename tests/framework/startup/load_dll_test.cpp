#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "framework/common/Global.h"
#include "framework/startup/DownloadMgr.h"
#include "framework/startup/LoadDll.h"
#include "framework/startup/VersionFile.h"
#include "framework/startup/VersionRecord.h"
#include "platform/device.h"
#include "platform/engine.h"
#include "platform/hotupdate.h"
#include "platform/log.h"
#include "platform/template.h"
#include "platform/verify.h"
#include "support/content_fixture.h"
#include "support/loopback_server.h"
#include "support/step_until.h"
#include "support/temp_dir.h"
#include "support/test_paths.h"

namespace {

namespace fs = std::filesystem;
namespace hu = engine::hotupdate;
using test_support::ReadFile;

// The component type the probe module registers when it is loaded.
constexpr const char* kLoadedProbeType = "HotUpdateProbe";
constexpr const char* kMetadataLine = "LoadMetadataForAOTAssembly:";

fs::path BuildDir() {
    return test_paths::BinaryDir().parent_path();
}

bool ProbeLoaded() {
    return engine::TypeRegistry::Instance().Find(kLoadedProbeType) != nullptr;
}

std::vector<std::string> MetadataLines(const engine::ScopedLogCapture& log) {
    std::vector<std::string> lines = log.lines();
    std::erase_if(lines, [](const std::string& line) { return !line.starts_with(kMetadataLine); });
    return lines;
}

// The names whose digest in the server's version file differs from the local one's, or that the
// local one lacks: what the next update check fetches.
std::vector<std::string> ChangedNames(const std::string& server, const std::string& local) {
    const VersionDigests localDigests = VersionDigests::Of(VersionFile::Parse(local).entries);
    std::vector<std::string> changed;
    VersionDigests::Of(VersionFile::Parse(server).entries)
        .ForEach([&](const std::string& name, const std::string& digest) {
            const DownloadDataEntity* entry = localDigests.Find(name);
            if (entry == nullptr || entry->MD5 != digest) {
                changed.push_back(name);
            }
        });
    return changed;
}

// A signing key of someone else's.
std::string ForeignSignature(const std::string& bytes) {
    return engine::SignatureFileText(engine::SigningKey::Generate().Sign(bytes));
}

// An app whose data folder holds the four code files, built by the content builder from sources
// (signed with the tests' key) and stored as after a complete update, with a Global that reads the
// packaged framework settings. Made one at a time: each holds the test's scratch folder and the
// one engine.
class CodeApp {
  public:
    CodeApp() {
        engine::TypeRegistry::Instance().Unregister(kLoadedProbeType);
        LoadDll::s_assetDatas.clear();
        for (const std::string& name : LoadDll::AOTMetaAssemblyNames()) {
            sources[name] = ReadFile(BuildDir() / "descriptors" / (name + ".bytes"));
        }
    }

    // The framework settings the app package carries.
    enum class Settings { Keyed, Keyless, None };

    // Builds the content and starts the app on it.
    void Install(Settings settings = Settings::Keyed) {
        const fs::path source = temp / "source";
        nlohmann::json files = nlohmann::json::array();
        for (const auto& [name, bytes] : sources) {
            temp.Write("source/" + name, bytes);
            files.push_back(
                {{"file", LoadDll::EntryName(name)}, {"source", name}, {"first", true}});
        }
        temp.Write("source/content.json",
                   nlohmann::json{{"version", "1.0.0"}, {"files", files}}.dump());
        if (settings != Settings::None) {
            nlohmann::json packaged = nlohmann::json::parse(
                ReadFile(test_support::ContentSource() / FrameworkSettings::kFileName));
            if (settings == Settings::Keyless) {
                packaged.erase("updateSigningKey");
            }
            temp.Write("source/" + std::string(FrameworkSettings::kFileName), packaged.dump());
        }
        built = content_builder::Build(source, temp / "built", test_support::TestSigningKey());
        fs::copy(built->serverFolder / "Android/StreamingAssets", DataFolder(),
                 fs::copy_options::recursive);

        engine::DeviceProfile profile;
        profile.writableDataFolder = DataFolder().string();
        profile.appPackagePath = built->package.string();
        profile.packageDataFolder = (temp / "package").string();
        device.emplace(profile);
        engine::GameObject::Create("Global")->AddComponent<Global>();
    }

    fs::path DataFolder() const { return temp / "data"; }
    fs::path CodeFile(const std::string& name) const {
        return DataFolder() / LoadDll::EntryName(name);
    }
    std::string LocalVersionFile() const {
        return ReadFile(DataFolder() / std::string(VersionFile::kFileName));
    }

    // Adds the loader as the start-up driver does and runs its first frame and one more.
    void Run() {
        auto loader = engine::GameObject::Create("DownLoadAsset")->AddComponent<LoadDll>();
        loader->m_LoadDllComplete = [this] {
            ++completions;
            moduleLoadedAtCompletion = ProbeLoaded();
        };
        frames.Step(0);
        frames.Step(0);
    }

    engine::Engine frames;
    test_support::TempDir temp;
    // The bytes of each code file, by assembly name.
    std::map<std::string, std::string> sources{
        {std::string(LoadDll::kHotUpdateDll), ReadFile(BuildDir() / "lib/libhotupdate_probe.so")}};
    std::optional<content_builder::BuildOutput> built;
    std::optional<engine::ScopedDevice> device;
    engine::ScopedLogCapture log;
    int completions = 0;
    bool moduleLoadedAtCompletion = false;
};

}  // namespace

TEST(LoadDllTest, LoadsTheMetadataInOrderThenTheModuleThenCompletesOnce) {
    CodeApp app;
    app.Install();
    app.Run();

    EXPECT_EQ(MetadataLines(app.log),
              (std::vector<std::string>{
                  "LoadMetadataForAOTAssembly:mscorlib.dll. mode:Superset ret:Ok",
                  "LoadMetadataForAOTAssembly:System.dll. mode:Superset ret:Ok",
                  "LoadMetadataForAOTAssembly:System.Core.dll. mode:Superset ret:Ok",
              }));
    EXPECT_EQ(app.completions, 1);
    EXPECT_TRUE(app.moduleLoadedAtCompletion);
    EXPECT_FALSE(app.log.Contains("unchecked"));
    for (const auto& [name, bytes] : app.sources) {
        const std::vector<std::uint8_t>& read = LoadDll::GetAssetData(name);
        EXPECT_EQ(std::string(read.begin(), read.end()), bytes) << name;
    }
    EXPECT_THROW(LoadDll::GetAssetData("Other.dll"), std::out_of_range);
}

// The framework is checked against each descriptor; only one it positively fails to satisfy keeps
// the module, which would reach for symbols that are not there, from loading.
TEST(LoadDllTest, ADescriptorTheFrameworkDoesNotSatisfyIsLoggedWithItsResult) {
    hu::InterfaceDescriptor lacking = hu::RunningInterface("libframework.so");
    lacking.symbols.push_back("_ZN22NotInTheRunningLibrary5CalledEv");
    std::sort(lacking.symbols.begin(), lacking.symbols.end());
    struct Case {
        const char* name;
        std::string descriptor;  // in place of the build's
        const char* line;
        bool moduleLoads;
    };
    const Case cases[] = {
        {"System.dll", "not a descriptor\n",
         "LoadMetadataForAOTAssembly:System.dll. mode:Superset ret:MalformedDescriptor", true},
        {"mscorlib.dll", hu::WriteInterfaceDescriptor({"libelsewhere.so", {"_Z5Otherv"}}),
         "LoadMetadataForAOTAssembly:mscorlib.dll. mode:Superset ret:UnknownLibrary", true},
        {"System.Core.dll", hu::WriteInterfaceDescriptor(lacking),
         "LoadMetadataForAOTAssembly:System.Core.dll. mode:Superset ret:MissingSymbols", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        CodeApp app;
        app.sources[c.name] = c.descriptor;
        app.Install();
        app.Run();
        const std::vector<std::string> lines = MetadataLines(app.log);
        ASSERT_EQ(lines.size(), 3u);
        EXPECT_EQ(std::count(lines.begin(), lines.end(), c.line), 1);
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                                [](const std::string& l) { return l.ends_with("ret:Ok"); }),
                  2);
        EXPECT_EQ(ProbeLoaded(), c.moduleLoads);
        EXPECT_EQ(app.completions, c.moduleLoads ? 1 : 0);
        // The file is the build's own: nothing is fetched again.
        EXPECT_TRUE(ChangedNames(app.built->versionFile, app.LocalVersionFile()).empty());
    }
}

TEST(LoadDllTest, AllFourFilesAreReadBeforeAnythingLoads) {
    CodeApp app;
    app.Install();
    fs::remove(app.CodeFile("System.Core.dll"));
    app.Run();

    EXPECT_TRUE(MetadataLines(app.log).empty());
    EXPECT_FALSE(ProbeLoaded());
    EXPECT_EQ(app.completions, 0);
    EXPECT_TRUE(app.log.Contains("System.Core.dll.bytes"));
    EXPECT_THROW(LoadDll::GetAssetData("System.Core.dll"), std::out_of_range);
}

// Code whose bytes are not what the build made and signed never loads, and both it and its
// signature are fetched again by the next update check.
TEST(LoadDllTest, TamperedCodeNeverLoadsAndIsFetchedAgain) {
    struct Case {
        const char* what;
        std::string name;
        // Changes the installed files; may rewrite the local version file through the record.
        std::function<void(CodeApp&)> tamper;
    };
    const auto flipByte = [](const fs::path& file) {
        std::string bytes = ReadFile(file);
        bytes[bytes.size() / 2] ^= 0x01;
        std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
    };
    const Case cases[] = {
        {"one changed byte", "HotUpdate.dll",
         [&](CodeApp& t) { flipByte(t.CodeFile("HotUpdate.dll")); }},
        {"one changed byte", "System.dll", [&](CodeApp& t) { flipByte(t.CodeFile("System.dll")); }},
        {"a changed byte with its digest recorded", "HotUpdate.dll",
         [&](CodeApp& t) {
             const fs::path file = t.CodeFile("HotUpdate.dll");
             flipByte(file);
             ContentStore store(t.DataFolder());
             VersionRecord record(store, std::string(VersionFile::kFileName));
             record.Record(record.version(), {.FullName = LoadDll::EntryName("HotUpdate.dll"),
                                              .MD5 = engine::Md5HexOfFile(file),
                                              .Size = 1,
                                              .IsFristData = true});
             record.Fold();
         }},
        {"another key's signature", "mscorlib.dll",
         [](CodeApp& t) {
             const fs::path file = t.CodeFile("mscorlib.dll");
             t.temp.Write(fs::relative(file, t.temp.path()).string() + ".sig",
                          ForeignSignature(ReadFile(file)));
         }},
        {"no signature", "System.Core.dll",
         [](CodeApp& t) { fs::remove(t.CodeFile("System.Core.dll").string() + ".sig"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + " with " + c.what);
        CodeApp app;
        app.Install();
        c.tamper(app);
        app.Run();

        EXPECT_TRUE(MetadataLines(app.log).empty());
        EXPECT_FALSE(ProbeLoaded());
        EXPECT_EQ(app.completions, 0);
        EXPECT_TRUE(app.log.Contains(c.name + " is not loaded: "));
        const std::string entry = LoadDll::EntryName(c.name);
        EXPECT_EQ(ChangedNames(app.built->versionFile, app.LocalVersionFile()),
                  (std::vector<std::string>{entry, entry + ".sig"}));
    }
}

// Without a key, in the settings or for want of settings, the log says once that the updates are
// unchecked, and only the digests guard the code.
TEST(LoadDllTest, WithoutASigningKeyOnlyTheDigestsAreChecked) {
    const auto foreignSignatures = [](CodeApp& t) {
        for (const auto& [name, bytes] : t.sources) {
            t.temp.Write(fs::relative(t.CodeFile(name), t.temp.path()).string() + ".sig",
                         ForeignSignature(bytes));
        }
    };
    for (const auto settings : {CodeApp::Settings::Keyless, CodeApp::Settings::None}) {
        SCOPED_TRACE(settings == CodeApp::Settings::None ? "no settings" : "settings without key");
        {
            CodeApp app;
            app.Install(settings);
            foreignSignatures(app);
            app.Run();
            EXPECT_EQ(app.log.Count("Updates are unchecked"), 1u);
            EXPECT_EQ(MetadataLines(app.log).size(), 3u);
            EXPECT_EQ(app.completions, 1);
        }
        {
            CodeApp app;
            app.Install(settings);
            std::ofstream(app.CodeFile("HotUpdate.dll"), std::ios::binary | std::ios::app) << "x";
            app.Run();
            EXPECT_FALSE(ProbeLoaded());
            EXPECT_EQ(app.completions, 0);
            EXPECT_TRUE(app.log.Contains("HotUpdate.dll is not loaded: its digest"));
        }
    }
}

// The next update check fetches what failed its check, and the code then loads.
TEST(LoadDllTest, ATamperedModuleIsFetchedByTheNextUpdateAndThenLoads) {
    CodeApp app;
    app.Install();
    std::ofstream(app.CodeFile("HotUpdate.dll"), std::ios::binary | std::ios::app) << "x";
    app.Run();
    ASSERT_EQ(app.completions, 0);

    test_support::LoopbackServer server;
    server.server().set_mount_point("/", app.built->serverFolder.string());
    server.Start();
    DownloadMgr::Instance().Reset();
    DownloadMgr::SetDownLoadInfo("Android/StreamingAssets", server.Url("/"));
    std::optional<std::int32_t> downloads;
    bool ready = false;
    DownloadMgr::Instance().InitStreamingAssets([&] { ready = true; },
                                                [&](std::int32_t count) { downloads = count; },
                                                [] {}, [](std::int32_t) {}, [] {}, [] {});
    ASSERT_TRUE(test_support::StepUntil(
        app.frames, [&] { return ready; }, 0.1));
    DownloadMgr::Instance().Reset();
    EXPECT_EQ(downloads, 2);  // the module and its signature
    EXPECT_EQ(ReadFile(app.CodeFile("HotUpdate.dll")), app.sources.at("HotUpdate.dll"));

    app.Run();
    EXPECT_TRUE(ProbeLoaded());
    EXPECT_EQ(app.completions, 1);
}
