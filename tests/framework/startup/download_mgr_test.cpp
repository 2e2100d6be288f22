/*
 * Takes a fresh install through its whole first update against a real HTTP server running in the
 * test process. The fixture builds an app package and a newer server release from the same content
 * with one source file changed, and gives the simulated device an empty data folder. Launch starts
 * the update and steps engine frames until the completion callback fires, while the other
 * callbacks leave their counts in the fixture for the tests to compare. The download manager is a
 * singleton, so it is reset and given the server address again before each launch.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "framework/common/Global.h"
#include "framework/core/UIDispatcher.h"
#include "framework/startup/AssetDownload.h"
#include "framework/startup/DownloadMgr.h"
#include "framework/startup/VersionFile.h"
#include "platform/device.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "support/content_fixture.h"
#include "support/loopback_server.h"
#include "support/step_until.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using test_support::ReadFile;

constexpr const char* kChangedFile = "DownLoad/Datas/LocalLanguage.txt";
constexpr const char* kOnDemandFile = "DownLoad/AssetBundles/Audio/bgm.bytes";

// An app package of 1.0.0 built from the fixture content, a server of 1.0.1 in which one
// first-package file changed, served by an in-process server, and a device with an empty data
// folder: a first launch.
class FirstLaunch : public ::testing::Test {
  protected:
    void SetUp() override {
        package = test_support::BuildFixtureContent(temp / "package-build");
        // The package above comes from the untouched content and the change goes into this copy,
        // so the two builds differ in that one file and in their version.
        fs::copy(test_support::ContentSource(), temp / "source", fs::copy_options::recursive);
        temp.Write(std::string("source/datas/LocalLanguage.txt"),
                   ReadFile(test_support::ContentSource() / "datas/LocalLanguage.txt") +
                       "\n[99]\nID=99\nText=new in 1.0.1\n");
        server = content_builder::Build(temp / "source", temp / "server-build",
                                        test_support::TestSigningKey(), "1.0.1");
        http.server().set_mount_point("/", server->serverFolder.string());
        http.Start();

        engine::DeviceProfile profile;
        profile.platform = engine::PlatformKind::Android;
        profile.writableDataFolder = (temp / "data").string();
        profile.appPackagePath = package->package.string();
        profile.packageDataFolder = (temp / "package").string();
        fs::create_directories(temp / "data");
        // Global reads the settings carried by the app package, so the device that names the
        // package must exist before Global is created.
        device.emplace(profile);
        engine::GameObject::Create("Global")->AddComponent<Global>();
        DownloadMgr::Instance().Reset();
        DownloadMgr::SetDownLoadInfo("Android/StreamingAssets", http.Url("/"));
    }

    // The callbacks passed in Launch capture this fixture, so the singleton is reset while the
    // fixture is still alive.
    void TearDown() override { DownloadMgr::Instance().Reset(); }

    void Launch() {
        DownloadMgr::Instance().InitStreamingAssets(
            [this] { ++completions; }, [this](std::int32_t count) { startDownload = count; },
            [this] { ++itemsRecorded; }, [this](std::int32_t count) { startDecompress = count; },
            [this] { ++decompressed; }, [this] { ++updateApp; });
        // The update advances as frames are stepped. The counter is not cleared here: a test that
        // launches twice must zero it first, or this wait ends at once on the earlier completion.
        ASSERT_TRUE(test_support::StepUntil(
            frames, [this] { return completions > 0; }, 0.1));
    }

    fs::path Data(const std::string& relative) const { return temp / "data" / relative; }
    std::string ServerText(const std::string& relative) const {
        return ReadFile(test_support::ServerFile(*server, relative));
    }

    // Declared first so that it is destroyed last: the server, the device and the engine below go
    // away before the folders they use are removed.
    test_support::TempDir temp;
    std::optional<content_builder::BuildOutput> package;
    std::optional<content_builder::BuildOutput> server;
    test_support::LoopbackServer http;
    std::optional<engine::ScopedDevice> device;
    engine::Engine frames;
    engine::ScopedLogCapture log;
    int completions = 0;
    // Empty means the callback did not come, which a plain number could not tell apart from a call
    // with a count of 0.
    std::optional<std::int32_t> startDownload;
    std::optional<std::int32_t> startDecompress;
    int itemsRecorded = 0;
    int decompressed = 0;
    int updateApp = 0;
};

TEST_F(FirstLaunch, UnpacksThenDownloadsTheChangedFileAndRecordsTheServerVersion) {
    Launch();

    const std::string packageText = package->versionFile;
    // The announced total is taken from all lines after the first, while the per-file callback is
    // counted against the first-package names, so the two need not be equal.
    EXPECT_EQ(startDecompress,
              static_cast<std::int32_t>(VersionFile::LinesAfterFirst(packageText)));
    EXPECT_EQ(decompressed, static_cast<int>(VersionFile::FirstPackageNames(packageText).size()));
    // The changed table, and the bundle that carries it as a text asset.
    EXPECT_EQ(startDownload, 2);
    EXPECT_EQ(itemsRecorded, 2);
    EXPECT_EQ(completions, 1);
    // Going from 1.0.0 to 1.0.1 is handled by downloads alone, without asking for a new app.
    EXPECT_EQ(updateApp, 0);
    EXPECT_EQ(ReadFile(Data(kChangedFile)), ServerText(kChangedFile));
    // Every entry now carries the server's digest, under the server's version.
    EXPECT_EQ(ReadFile(Data("VersionFile.txt")), server->versionFile);
    EXPECT_FALSE(fs::exists(Data("VersionFile.txt.journal")));
    EXPECT_TRUE(log.Contains("Check version update completed, start download"));
    EXPECT_TRUE(log.Contains("update completed"));
}

TEST_F(FirstLaunch, ASecondLaunchHasNothingToDoAndOnDemandFilesArriveWhenAsked) {
    Launch();
    completions = 0;
    DownloadMgr::Instance().Reset();
    DownloadMgr::SetDownLoadInfo("Android/StreamingAssets", http.Url("/"));
    Launch();
    EXPECT_TRUE(log.Contains("Check version update completed, no new download"));

    DownloadMgr& planner = DownloadMgr::Instance();
    ASSERT_TRUE(planner.NoFristPageHas(kOnDemandFile));
    EXPECT_GT(planner.GetNoFristPageHasABPageSize(kOnDemandFile), 0.0f);
    std::vector<std::string> announced;
    // Kept in a variable because the same handler is needed again to remove the listener, which
    // captures locals of this test.
    const UIDispatcher::Handler onStored = UIDispatcher::Handler::FromCallable(
        [&](const std::any& name) { announced.push_back(std::any_cast<std::string>(name)); });
    UIDispatcher::Instance().AddEventListener(UIDispatcher::Const_DownLoadNoPageAsset, onStored);
    // The second request finds the file already queued: it is logged, and the single announcement
    // checked below shows that it did not cause a second download.
    planner.DownloadNoPageFiles(kOnDemandFile);
    planner.DownloadNoPageFiles(kOnDemandFile);
    EXPECT_TRUE(log.Contains("正在下载队列中"));
    ASSERT_TRUE(test_support::StepUntil(
        frames, [&] { return !announced.empty(); }, 0.1));
    UIDispatcher::Instance().RemoveEventListener(UIDispatcher::Const_DownLoadNoPageAsset, onStored);

    EXPECT_EQ(announced, std::vector<std::string>{kOnDemandFile});
    EXPECT_FALSE(planner.NoFristPageHas(kOnDemandFile));
    // Once stored, the file is no longer pending, so its remaining size drops from above zero to
    // exactly 0.
    EXPECT_EQ(planner.GetNoFristPageHasABPageSize(kOnDemandFile), 0.0f);
    EXPECT_EQ(ReadFile(Data(kOnDemandFile)), ServerText(kOnDemandFile));
    frames.Step(0.1);  // the idle coordinator writes the record whole
    const VersionFileContent record =
        VersionFile::Parse(ReadFile(Data("NoFristPageVersionFile.txt")));
    EXPECT_EQ(record.version, "1.0.1");
    ASSERT_EQ(record.entries.size(), 1u);
    EXPECT_EQ(record.entries[0].FullName, kOnDemandFile);
}

}  // namespace
