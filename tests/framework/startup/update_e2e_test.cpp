// The start-up update from end to end against nginx on loopback, with app packages and server
// versions made by the content builder, each launch in a fresh engine on a data folder that
// persists between launches.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "framework/startup/AssetDownload.h"
#include "framework/startup/DownloadMgr.h"
#include "framework/startup/VersionFile.h"
#include "framework/startup/VersionRecord.h"
#include "platform/engine.h"
#include "platform/verify.h"
#include "support/nginx_server.h"
#include "support/temp_dir.h"
#include "support/update_scenario.h"

namespace {

namespace fs = std::filesystem;
using test_support::NginxServer;
using test_support::ReadFile;
using test_support::ScenarioLaunch;
using test_support::UpdateScenario;

constexpr const char* kNoNewDownload = "Check version update completed, no new download";
constexpr const char* kNoServerFile = "没有加载到 远端版本文件";

// Digest of every file under folder, by relative path.
std::map<std::string, std::string> Snapshot(const fs::path& folder) {
    std::map<std::string, std::string> digests;
    for (const auto& item : fs::recursive_directory_iterator(folder)) {
        if (item.is_regular_file()) {
            digests[fs::relative(item.path(), folder).generic_string()] =
                engine::Md5HexOfFile(item.path());
        }
    }
    return digests;
}

// Where the first line that reads line is, or lines' size.
std::size_t LineOf(const std::vector<std::string>& lines, const std::string& line) {
    return static_cast<std::size_t>(std::find(lines.begin(), lines.end(), line) - lines.begin());
}

// The entry named fullName in a version file's text.
std::optional<DownloadDataEntity> EntryOf(const std::string& text, const std::string& fullName) {
    for (const DownloadDataEntity& entry : VersionFile::Parse(text).entries) {
        if (entry.FullName == fullName) {
            return entry;
        }
    }
    return std::nullopt;
}

int QueuedThisLaunch() {
    const engine::Ref<AssetDownload> coordinator = engine::FindObjectOfType<AssetDownload>();
    return coordinator ? coordinator->TotalCount : 0;
}

// An app package of 1.0.0 on a device with an empty data folder, and a server of 1.0.1 served by
// nginx in which a first-package file, the large file and a file fetched on demand changed.
class UpdateEndToEnd : public ::testing::Test {
  protected:
    // workers: the package's framework settings' download worker count.
    explicit UpdateEndToEnd(std::int32_t workers = 1) {
        scenario.downloadWorkerCount = workers;
        package = scenario.Build("1.0.0");
        scenario.Install(*package);
        for (const char* file : kChanged) {
            scenario.Change(file);
        }
        server = scenario.Build("1.0.1");
        scenario.Publish(*server);
    }

    std::string Url() const { return nginx.Url("/"); }

    // A first launch that runs to its end.
    void FirstLaunch() {
        ScenarioLaunch launch(scenario, Url());
        ASSERT_TRUE(launch.Run());
        ASSERT_EQ(launch.initComplete, 1);
    }

    // Runs a first launch against a server version file that holds the built one's lines and
    // others: it ends as it would against the built one alone.
    void ExpectPlannedAsTheBuiltFile(ScenarioLaunch& launch) {
        ASSERT_TRUE(launch.Run());
        EXPECT_EQ(launch.initComplete, 1);
        EXPECT_EQ(launch.startDownload, static_cast<std::int32_t>(std::size(kChanged)));
        EXPECT_EQ(scenario.LocalVersionFile(), server->versionFile);
    }

    static constexpr const char* kChanged[] = {UpdateScenario::kFirstText, UpdateScenario::kLarge,
                                               UpdateScenario::kPageC};

    UpdateScenario scenario;
    std::optional<content_builder::BuildOutput> package;
    std::optional<content_builder::BuildOutput> server;
    NginxServer nginx{scenario.temp() / "nginx", scenario.ServerRoot()};
};

TEST_F(UpdateEndToEnd, FirstRunUnpacksThenChecksThenDownloadsTheChangedFiles) {
    ScenarioLaunch launch(scenario, Url());
    ASSERT_TRUE(launch.Run());

    const std::string& packageText = package->versionFile;
    EXPECT_EQ(launch.startDecompress,
              static_cast<std::int32_t>(VersionFile::LinesAfterFirst(packageText)));
    EXPECT_EQ(launch.decompressing,
              static_cast<int>(VersionFile::FirstPackageNames(packageText).size()));
    // Every file whose digest the local version file holds differently, first-package or not.
    EXPECT_EQ(launch.startDownload, static_cast<std::int32_t>(std::size(kChanged)));
    EXPECT_EQ(launch.itemLoadComplete, static_cast<int>(std::size(kChanged)));
    EXPECT_EQ(launch.initComplete, 1);
    EXPECT_EQ(launch.checkVersionUpdateApp, 0);

    const std::vector<std::string> lines = launch.log.lines();
    const std::size_t unpack = LineOf(lines, "Unpack the resources");
    const std::size_t check = LineOf(lines, "Checking for version updates");
    const std::size_t start = LineOf(lines, "Check version update completed, start download");
    const std::size_t done = LineOf(lines, "update completed");
    EXPECT_LT(unpack, check);
    EXPECT_LT(check, start);
    EXPECT_LT(start, done);
    EXPECT_LT(done, lines.size());

    // Each entry under the server's version with the server's digest, folded, no journal left.
    EXPECT_EQ(scenario.LocalVersionFile(), server->versionFile);
    EXPECT_FALSE(fs::exists(scenario.DataFile("VersionFile.txt.journal")));
    EXPECT_EQ(scenario.FilesUnlikeServer(), std::vector<std::string>{});
    for (const char* file : kChanged) {
        EXPECT_TRUE(fs::exists(scenario.DataFile(file))) << file;
    }
    // Files fetched on demand wait until they are asked for.
    EXPECT_FALSE(fs::exists(scenario.DataFile(UpdateScenario::kPageA)));
    EXPECT_TRUE(DownloadMgr::Instance().NoFristPageHas(UpdateScenario::kPageA));
}

// The framework settings of the package ask for two workers.
class TwoWorkerUpdate : public UpdateEndToEnd {
  protected:
    TwoWorkerUpdate() : UpdateEndToEnd(2) {}
};

// The files are shared between the workers, each is recorded once and the completion comes once,
// after the last.
TEST_F(TwoWorkerUpdate, TheWorkersShareTheDownloadsAndCompleteOnce) {
    ScenarioLaunch launch(scenario, Url());
    ASSERT_TRUE(launch.Run());
    EXPECT_EQ(launch.itemLoadComplete, static_cast<int>(std::size(kChanged)));
    EXPECT_EQ(launch.log.Count("Download of "), 0u);
    launch.Step();
    EXPECT_EQ(launch.initComplete, 1);
    EXPECT_EQ(engine::FindObjectOfType<AssetDownload>()->m_Routines.size(), 2u);
    EXPECT_EQ(scenario.LocalVersionFile(), server->versionFile);
    EXPECT_EQ(scenario.FilesUnlikeServer(), std::vector<std::string>{});

    const std::vector<std::string> asked = {UpdateScenario::kPageA, UpdateScenario::kPageB};
    for (const std::string& file : asked) {
        DownloadMgr::Instance().DownloadNoPageFiles(file);
    }
    ASSERT_TRUE(launch.StepUntil([&] { return launch.noPageAssets.size() >= asked.size(); }));
    std::vector<std::string> arrived = launch.noPageAssets;
    std::sort(arrived.begin(), arrived.end());
    EXPECT_EQ(arrived, asked);
    EXPECT_EQ(scenario.FilesUnlikeServer(), std::vector<std::string>{});
}

TEST_F(UpdateEndToEnd, ASecondLaunchHasNothingToDo) {
    FirstLaunch();
    const auto before = Snapshot(scenario.DataFolder());

    ScenarioLaunch launch(scenario, Url());
    ASSERT_TRUE(launch.Run());
    EXPECT_TRUE(launch.log.Contains(kNoNewDownload));
    EXPECT_EQ(launch.initComplete, 1);
    EXPECT_EQ(launch.startDecompress, std::nullopt);
    EXPECT_EQ(launch.startDownload, std::nullopt);
    EXPECT_EQ(QueuedThisLaunch(), 0);
    EXPECT_EQ(Snapshot(scenario.DataFolder()), before);
}

TEST_F(UpdateEndToEnd, AServerOfANewerAppVersionAsksForAnAppUpdateAndDownloadsNothing) {
    FirstLaunch();
    const auto before = Snapshot(scenario.DataFolder());
    scenario.Change(UpdateScenario::kFirstTable);
    scenario.Publish(scenario.Build("1.1.0"));

    ScenarioLaunch launch(scenario, Url());
    ASSERT_TRUE(launch.Run());
    EXPECT_TRUE(launch.log.Contains("update  app"));
    EXPECT_EQ(launch.checkVersionUpdateApp, 1);
    EXPECT_EQ(launch.initComplete, 0);
    EXPECT_EQ(QueuedThisLaunch(), 0);
    EXPECT_EQ(Snapshot(scenario.DataFolder()), before);
}

TEST_F(UpdateEndToEnd, APackageNewerThanTheLocalContentIsUnpackedAgainThenOnlyRefreshesFiles) {
    {
        ScenarioLaunch launch(scenario, Url());
        ASSERT_TRUE(launch.Run());
        DownloadMgr::Instance().DownloadNoPageFiles(UpdateScenario::kPageA);
        ASSERT_TRUE(launch.StepUntil([&] { return !launch.noPageAssets.empty(); }));
    }
    // The app was updated: its package and the server both hold 1.1.0, in which a file of the
    // package and the file fetched on demand changed.
    scenario.Change(UpdateScenario::kFirstTable);
    scenario.Change(UpdateScenario::kPageA);
    const content_builder::BuildOutput updated = scenario.Build("1.1.0");
    scenario.Install(updated);
    scenario.Publish(updated);

    ScenarioLaunch launch(scenario, Url());
    ASSERT_TRUE(launch.Run());
    EXPECT_TRUE(launch.log.Contains("包内版本与本地不一致 且超过服务器版本"));
    EXPECT_EQ(launch.log.Count("Checking for version updates"), 1u);
    EXPECT_EQ(launch.decompressing,
              static_cast<int>(VersionFile::FirstPackageNames(updated.versionFile).size()));
    EXPECT_EQ(launch.startDownload, std::nullopt);
    EXPECT_EQ(launch.initComplete, 1);
    // Only the refreshed file was downloaded; the rest came out of the package.
    EXPECT_EQ(QueuedThisLaunch(), 1);
    EXPECT_EQ(launch.noPageAssets, std::vector<std::string>{UpdateScenario::kPageA});
    EXPECT_EQ(scenario.LocalVersionFile(), updated.versionFile);
    EXPECT_EQ(scenario.FilesUnlikeServer(), std::vector<std::string>{});
    EXPECT_EQ(EntryOf(scenario.NoFristPageRecord(), UpdateScenario::kPageA),
              EntryOf(updated.versionFile, UpdateScenario::kPageA));
}

TEST_F(UpdateEndToEnd, FilesAskedForOnDemandArriveOnceEachInTheOrderAsked) {
    ScenarioLaunch launch(scenario, Url());
    ASSERT_TRUE(launch.Run());
    DownloadMgr& planner = DownloadMgr::Instance();
    const std::vector<std::string> asked = {UpdateScenario::kPageA, UpdateScenario::kPageB};
    for (const std::string& file : asked) {
        EXPECT_GT(planner.GetNoFristPageHasABPageSize(file), 0.0f);
        planner.DownloadNoPageFiles(file);
    }
    ASSERT_TRUE(launch.StepUntil([&] { return launch.noPageAssets.size() >= asked.size(); }));
    launch.Step();  // the idle coordinator writes the record whole

    EXPECT_EQ(launch.noPageAssets, asked);
    EXPECT_EQ(launch.log.Count("开始下载"), asked.size());
    const std::string record = scenario.NoFristPageRecord();
    EXPECT_EQ(std::string(VersionFile::FirstLine(record)), "1.0.1");
    for (const std::string& file : asked) {
        SCOPED_TRACE(file);
        EXPECT_FALSE(planner.NoFristPageHas(file));
        EXPECT_EQ(planner.GetNoFristPageHasABPageSize(file), 0.0f);
        EXPECT_EQ(EntryOf(record, file), EntryOf(server->versionFile, file));
        EXPECT_EQ(ReadFile(scenario.DataFile(file)), ReadFile(scenario.ServerFile(file)));
    }
}

TEST_F(UpdateEndToEnd, AServerVersionFileWithoutItsValidSignatureIsNotUsed) {
    const std::string served = scenario.ServerVersionFile();
    for (const auto signing :
         {UpdateScenario::Signing::ForeignKey, UpdateScenario::Signing::None}) {
        SCOPED_TRACE(signing == UpdateScenario::Signing::None ? "missing" : "foreign key");
        fs::remove_all(scenario.DataFolder());
        fs::create_directories(scenario.DataFolder());
        scenario.PublishVersionFile(served, signing);

        ScenarioLaunch launch(scenario, Url());
        ASSERT_TRUE(launch.Run());
        EXPECT_TRUE(launch.log.Contains(kNoServerFile));
        EXPECT_EQ(launch.initComplete, 1);
        EXPECT_EQ(launch.startDownload, std::nullopt);
        // The launch goes on with the package's content.
        EXPECT_EQ(scenario.LocalVersionFile(), package->versionFile);
        EXPECT_EQ(ReadFile(scenario.DataFile(UpdateScenario::kFirstText)),
                  ReadFile(test_support::ServerFile(*package, UpdateScenario::kFirstText)));
    }
}

// Lines of a server version file that no planner step may use: each names a file the server
// does have (at decoy, under the served folder), so a planner that used the line would fetch
// bytes that match its digest and store them at stray (under the scenario's folder).
TEST_F(UpdateEndToEnd, HostileLinesOfTheServerVersionFileAreNeverUsed) {
    struct Case {
        std::string name;       // the line's first field; fields after it are added
        std::string rejection;  // what the log says of it; empty for a line of the wrong shape
        std::string decoy;
        std::string stray;
        std::string fieldsAfterDigest = " 1 1";
    };
    const auto unsafe = [](const std::string& shown) {
        return "unsafe file name \"" + shown + "\"";
    };
    const auto reserved = [](const std::string& shown) {
        return "reserved file name \"" + shown + "\"";
    };
    const std::string absolute = (scenario.temp() / "abs").string();
    const std::string journal = "VersionFile.txt" + std::string(VersionRecord::kJournalSuffix);
    const std::string record(VersionFile::kNoFristPageFileName);
    const std::vector<Case> cases = {
        {"../x", unsafe("../x"), "x", "x"},
        {"DownLoad/../../y", unsafe("DownLoad/../../y"), "y", "y"},
        {absolute, unsafe(absolute), fs::path(absolute).relative_path().string(), "abs"},
        {"DownLoad\\z", unsafe("DownLoad\\x5cz"), "DownLoad\\z", "data/DownLoad\\z"},
        {"DownLoad/\tt", unsafe("DownLoad/\\x09t"), "DownLoad/\tt", "data/DownLoad/\tt"},
        {"DownLoad/./dot", unsafe("DownLoad/./dot"), "DownLoad/dot", "data/DownLoad/dot"},
        {"DownLoad//twice", unsafe("DownLoad//twice"), "DownLoad/twice", "data/DownLoad/twice"},
        // The updater's own files: a server must not write its records.
        {record, reserved(record), record, "data/" + record},
        {journal, reserved(journal), journal, "data/" + journal},
        // A blank inside a name makes five fields; three and five fields are not an entry.
        {"DownLoad/a b", "", "DownLoad/a b", "data/DownLoad/a b"},
        {"DownLoad/three", "", "DownLoad/three", "data/DownLoad/three", " 1"},
        {"DownLoad/five", "", "DownLoad/five", "data/DownLoad/five", " 1 1 extra"},
    };
    std::string text = server->versionFile;
    const auto decoyOf = [](const Case& hostile) { return "decoy of " + hostile.name; };
    for (const Case& hostile : cases) {
        const fs::path decoy = scenario.ServerRoot() / "Android/StreamingAssets" / hostile.decoy;
        fs::create_directories(decoy.parent_path());
        std::ofstream(decoy, std::ios::binary) << decoyOf(hostile);
        text += hostile.name + " " + engine::Md5Hex(decoyOf(hostile)) + hostile.fieldsAfterDigest +
                "\n";
    }
    scenario.PublishVersionFile(text);

    ScenarioLaunch launch(scenario, Url());
    ExpectPlannedAsTheBuiltFile(launch);
    for (const Case& hostile : cases) {
        SCOPED_TRACE(hostile.name + hostile.fieldsAfterDigest);
        if (!hostile.rejection.empty()) {
            EXPECT_TRUE(launch.log.Contains(hostile.rejection));
        }
        EXPECT_FALSE(DownloadMgr::Instance().NoFristPageHas(hostile.name));
        EXPECT_NE(ReadFile(scenario.temp() / hostile.stray), decoyOf(hostile));
    }
}

// A name listed twice: the later line's digest is the one the maps hold.
TEST_F(UpdateEndToEnd, ALaterLineOfTheSameNameReplacesTheEarlier) {
    const std::optional<DownloadDataEntity> old =
        EntryOf(package->versionFile, UpdateScenario::kFirstText);
    const std::optional<DownloadDataEntity> current =
        EntryOf(server->versionFile, UpdateScenario::kFirstText);
    ASSERT_TRUE(old && current);
    const auto line = [](const DownloadDataEntity& entry) {
        std::string text;
        VersionFile::AppendLine(text, entry);
        return text;
    };
    struct Case {
        const char* what;
        std::string lines;  // in place of the file's one line
        const DownloadDataEntity& recorded;
    };
    const std::vector<Case> cases = {
        {"the local digest last", line(*current) + line(*old), *old},
        {"the server's digest last", line(*old) + line(*current), *current},
    };
    for (const Case& duplicate : cases) {
        SCOPED_TRACE(duplicate.what);
        fs::remove_all(scenario.DataFolder());
        fs::create_directories(scenario.DataFolder());
        std::string text = server->versionFile;
        text.replace(text.find(line(*current)), line(*current).size(), duplicate.lines);
        scenario.PublishVersionFile(text);

        ScenarioLaunch launch(scenario, Url());
        ASSERT_TRUE(launch.Run());
        EXPECT_EQ(launch.initComplete, 1);
        EXPECT_EQ(EntryOf(scenario.LocalVersionFile(), UpdateScenario::kFirstText),
                  duplicate.recorded);
        EXPECT_EQ(engine::Md5HexOfFile(scenario.DataFile(UpdateScenario::kFirstText)),
                  duplicate.recorded.MD5);
    }
}

TEST_F(UpdateEndToEnd, AServerVersionFileOfAHundredThousandLinesIsPlanned) {
    constexpr int kLines = 100000;
    std::string text = server->versionFile;
    for (int i = 0; i < kLines; ++i) {
        text +=
            "DownLoad/Many/f" + std::to_string(i) + ".bytes 0123456789abcdef0123456789abcdef 1 0\n";
    }
    scenario.PublishVersionFile(text);

    ScenarioLaunch launch(scenario, Url());
    ExpectPlannedAsTheBuiltFile(launch);
    const std::vector<DownloadDataEntity> built = VersionFile::Parse(server->versionFile).entries;
    const auto onDemand = std::count_if(built.begin(), built.end(),
                                        [](const DownloadDataEntity& e) { return !e.IsFristData; });
    EXPECT_TRUE(launch.log.Contains("<color=#ff0000>非首包资源且不在启动时更新:</color> " +
                                    std::to_string(kLines + onDemand)));
    EXPECT_TRUE(DownloadMgr::Instance().NoFristPageHas("DownLoad/Many/f99999.bytes"));
}

}  // namespace
