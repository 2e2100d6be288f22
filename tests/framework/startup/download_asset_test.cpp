/*
 * Runs the start-up sequence end to end against a loopback server and a temporary device:
 * unpacking the package's files, asking the server for its version, downloading, loading code and
 * raising the login event. The fixture starts the server, a test may publish content with Serve,
 * and Start then builds the package, the device and the scene. The test drives the launch by
 * stepping frames and reads the outcome from the recorded events, the log, the data folder and the
 * requests the server saw. The parameterized fixtures reuse this for progress counts, canvas
 * fitting and panel layout.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <any>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "framework/assets/AssetMgr.h"
#include "framework/common/Global.h"
#include "framework/core/UIDispatcher.h"
#include "framework/startup/DownLoadAsset.h"
#include "framework/startup/DownLoadPanel.h"
#include "framework/startup/DownloadMgr.h"
#include "framework/startup/LoadDll.h"
#include "framework/startup/VersionFile.h"
#include "platform/device.h"
#include "platform/engine.h"
#include "platform/java.h"
#include "platform/log.h"
#include "platform/template.h"
#include "platform/ui.h"
#include "platform/verify.h"
#include "sdk/config/SDKConfig.h"
#include "sdk/tools/SdkTools.h"
#include "sdk/tools/forget_java_objects.h"
#include "support/loopback_server.h"
#include "support/startup_content.h"
#include "support/step_until.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using test_support::ReadFile;

// Shows whether the start-up code has been loaded: SetUp takes this type out of the registry, so
// finding it later means that the launch put it there.
constexpr const char* kProbeType = "HotUpdateProbe";

// The start-up events on UIDispatcher in the order raised, a fraction written after its event.
class EventLog {
  public:
    // Keeps each handler after adding it, because removal needs the same handler again. The order
    // matters too: handlers[i] belongs to kEvents[i], and the destructor pairs them by index.
    EventLog() {
        for (const char* event : kEvents) {
            handlers.push_back(
                UIDispatcher::Handler::FromCallable([this, event](const std::any& p) {
                    std::string line = event;
                    // The pointer form of any_cast gives null instead of throwing when the payload
                    // is empty or not a float, so such an event is recorded by its name alone.
                    if (const float* fraction = std::any_cast<float>(&p)) {
                        line += " " + std::to_string(*fraction);
                    }
                    lines.push_back(line);
                    // Sampled inside the handler, at the moment of the login event. A look at the
                    // registry after the launch could not tell whether the code came before the
                    // login or after it.
                    if (line == "StartLoginGame") {
                        codeLoadedAtLogin =
                            engine::TypeRegistry::Instance().Find(kProbeType) != nullptr;
                    }
                }));
            UIDispatcher::Instance().AddEventListener(event, handlers.back());
        }
    }
    // The handlers capture this, and the dispatcher is shared by all tests, so a handler left
    // behind would write into a destroyed object.
    ~EventLog() {
        for (std::size_t i = 0; i < handlers.size(); ++i) {
            UIDispatcher::Instance().RemoveEventListener(kEvents[i], handlers[i]);
        }
    }
    // A copy's handlers would still write to the original's lines, and its destructor would
    // unsubscribe the original.
    EventLog(const EventLog&) = delete;
    EventLog& operator=(const EventLog&) = delete;

    bool Has(const std::string& line) const {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }

    // Formats a fraction as the handler does, so that expected and recorded events compare as
    // strings. Both use six decimals: 2/3 becomes "UpdateProcess 0.666667".
    static std::string Progress(float fraction) {
        return "UpdateProcess " + std::to_string(fraction);
    }

    std::vector<std::string> lines;
    bool codeLoadedAtLogin = false;

  private:
    static constexpr const char* kEvents[] = {"EnterDecompress", "UpdateProcess", "EnterDownLoad",
                                              "ShowUpdateApp", "StartLoginGame"};
    std::vector<UIDispatcher::Handler> handlers;
};

// A first scene with Global, a canvas and the start-up driver on its object, on a device whose
// data folder is empty, against a loopback server that is the game server's gate (recording the
// beacons) and the content server (serving the folder contentRoot, when set).
class DriverTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The type registry, the loaded code data and the download manager belong to the process,
        // not to the fixture, so whatever an earlier test left in them is cleared before the
        // launch.
        engine::TypeRegistry::Instance().Unregister(kProbeType);
        LoadDll::s_assetDatas.clear();
        DownloadMgr::Instance().Reset();
        http.server().Get("/gate/",
                          [this](const httplib::Request& request, httplib::Response& response) {
                              // The server answers on its own threads while the test reads on
                              // another, so beacons and contentRoot are touched under this mutex.
                              std::lock_guard lock(mutex);
                              // The target keeps the query string, which the path alone would
                              // drop, and Beaconed compares the beacon with its query.
                              beacons.push_back(request.target);
                              response.set_content("ok", "text/plain");
                          });
        http.server().Get(R"(/content/(.*))",
                          [this](const httplib::Request& request, httplib::Response& response) {
                              std::lock_guard lock(mutex);
                              const fs::path file = contentRoot / request.matches[1].str();
                              // With contentRoot empty every content request gets a 404, so a test
                              // that never calls Serve runs as if there were no content to fetch.
                              if (contentRoot.empty() || !fs::is_regular_file(file)) {
                                  response.status = 404;
                                  return;
                              }
                              response.set_content(ReadFile(file), "application/octet-stream");
                          });
        http.Start();
        // The addresses can be asked for once the server runs. They are set here, before a test
        // copies content for Serve or Start builds the package from it.
        content.serverIP = http.Url("/gate/");
        content.downloadURL = http.Url("/content/");
    }

    void TearDown() override {
        // The manager is reset while the server and the temporary folder still exist, since the
        // fixture's members are destroyed after TearDown.
        DownloadMgr::Instance().Reset();
        // A static flag, which would otherwise carry editor mode over into the next test.
        AssetMgr::EditorModel = false;
    }

    // What a test can vary about a launch. The defaults describe an upright Android phone outside
    // editor mode, so Start({}) is the plain case and a test names only what differs.
    struct Launch {
        engine::PlatformKind platform = engine::PlatformKind::Android;
        bool editorModel = false;
        engine::Vector2 reference{1080, 1920};
        int screenWidth = 1080;
        int screenHeight = 1920;
        // A desktop reads the package's files from a folder: the built files, then changes.
        bool packageFolder = false;
        std::function<void(const fs::path&)> editPackageFolder = nullptr;
    };

    // Builds the package from content and starts the driver's object.
    void Start(const Launch& launch) {
        package = content.Build(temp, "package");
        engine::DeviceProfile profile;
        profile.platform = launch.platform;
        profile.screenWidth = launch.screenWidth;
        profile.screenHeight = launch.screenHeight;
        profile.writableDataFolder = (temp / "data").string();
        profile.appPackagePath = package->package.string();
        profile.packageDataFolder = (temp / "package-data").string();
        fs::create_directories(temp / "data");
        if (launch.packageFolder) {
            fs::copy(package->serverFolder / "Android/StreamingAssets", temp / "package-data",
                     fs::copy_options::recursive);
            fs::copy_file(temp / "package-source/frameworksettings.json",
                          temp / "package-data/frameworksettings.json");
            // Edits come after the copies, so that they win over the built files, and before the
            // device and the driver exist, so that the launch never meets the unedited folder.
            if (launch.editPackageFolder) {
                launch.editPackageFolder(temp / "package-data");
            }
        }
        device.emplace(profile);
        frames.emplace();
        global = engine::GameObject::Create("Global")->AddComponent<Global>();
        global->EditorModel = launch.editorModel;
        canvas = engine::GameObject::Create("Canvas", nullptr, engine::TransformKind::Rect);
        canvas->AddComponent<engine::Canvas>();
        canvas->AddComponent<engine::CanvasScaler>()->SetReferenceResolution(launch.reference);
        driver = engine::GameObject::Create("DownLoadAsset")->AddComponent<DownLoadAsset>();
        // Set before the first frame is stepped, so that the driver has its canvas once the launch
        // runs.
        driver->m_Canvas = canvas->GetComponent<engine::Canvas>();
    }

    // Serves a build of content at another version.
    void Serve(const test_support::StartupContent& server, const std::string& version) {
        // Works on a copy because a test may pass the fixture's own content, whose version must
        // stay as it is for the package that Start builds later.
        test_support::StartupContent newer = server;
        newer.version = version;
        const content_builder::BuildOutput built = newer.Build(temp, "server");
        std::lock_guard lock(mutex);
        contentRoot = built.serverFolder;
    }

    // Takes the mutex itself, which is not recursive, so it must not be called with the lock held.
    bool Beaconed(const std::string& target) {
        std::lock_guard lock(mutex);
        return std::find(beacons.begin(), beacons.end(), target) != beacons.end();
    }

    // The unpack's events for a package version file.
    static std::vector<std::string> UnpackEvents(const std::string& versionFile) {
        // The number of events comes from the first-package names, the divisor from the lines
        // after the first. The two can differ, and the last fraction then falls short of 1: four
        // names over a count of five end at 0.8.
        const auto count = static_cast<float>(VersionFile::LinesAfterFirst(versionFile));
        std::vector<std::string> events{"EnterDecompress"};
        const std::size_t copied = VersionFile::FirstPackageNames(versionFile).size();
        for (std::size_t i = 1; i <= copied; ++i) {
            events.push_back(EventLog::Progress(static_cast<float>(i) / count));
        }
        return events;
    }

    test_support::TempDir temp;
    test_support::LoopbackServer http;
    test_support::StartupContent content;
    std::optional<content_builder::BuildOutput> package;
    // Optional because both wait for the launch options. Members are destroyed in reverse order,
    // so the objects and the event log go before the engine, and the engine before its device.
    std::optional<engine::ScopedDevice> device;
    std::optional<engine::Engine> frames;
    engine::ScopedLogCapture log;
    EventLog events;
    engine::Ref<Global> global;
    engine::Ref<engine::GameObject> canvas;
    engine::Ref<DownLoadAsset> driver;

    std::mutex mutex;
    std::vector<std::string> beacons;
    fs::path contentRoot;
};

TEST_F(DriverTest, InEditorModeOnADesktopTheContentStepIsSkippedAndTheLoginFollowsAtOnce) {
    Start(
        {.platform = engine::PlatformKind::MacEditor, .editorModel = true, .packageFolder = true});
    frames->Step(0);

    // A single step is enough to reach the login, with no unpack or download event before it.
    EXPECT_EQ(events.lines, std::vector<std::string>{"StartLoginGame"});
    EXPECT_TRUE(log.Contains("开始登录"));
    // No code loader on the driver's object and, below, nothing written to the data folder:
    // together these show that the content step did not run.
    EXPECT_FALSE(driver->gameObject().GetComponent<LoadDll>());
    EXPECT_TRUE(AssetMgr::EditorModel);
    EXPECT_TRUE(global->EditorModel);
    const engine::Ref<engine::GameObject> panel = engine::GameObject::Find("Canvas/DownLoadPanel");
    ASSERT_TRUE(panel);
    EXPECT_TRUE(panel->GetComponent<DownLoadPanel>());
    EXPECT_EQ(panel->transform().localScale(), engine::Vector3(1, 1, 1));
    EXPECT_FALSE(fs::exists(temp / "data/VersionFile.txt"));
    EXPECT_FALSE(fs::exists(temp / "data/DownLoad"));
    // The gate's answer is logged.
    ASSERT_TRUE(test_support::StepUntil(*frames, [&] { return log.Contains("ok"); }));
    EXPECT_TRUE(Beaconed("/gate/?cmd=addLoading&type=2&channel=1"));
    // Compared once more after the extra frames, to catch an event raised late.
    EXPECT_EQ(events.lines, std::vector<std::string>{"StartLoginGame"});
}

TEST_F(DriverTest, OnAndroidEditorModeIsForcedOffAndTheFirstRunUnpacks) {
    content.datas = {{"a.txt", "a"}, {"b.txt", "b"}, {"c.txt", "c"}};
    content.code = true;
    // The server offers the package's own content, so the expected events go from the unpack
    // straight to the login, with no EnterDownLoad between them.
    Serve(content, "1.0.0");
    // The platform stays at its default, Android, so the driver has to turn the requested editor
    // mode off in both places checked below.
    Start({.editorModel = true});
    ASSERT_TRUE(test_support::StepUntil(*frames, [&] { return events.Has("StartLoginGame"); }));

    EXPECT_FALSE(global->EditorModel);
    EXPECT_FALSE(AssetMgr::EditorModel);
    std::vector<std::string> expected = UnpackEvents(package->versionFile);
    expected.push_back("StartLoginGame");
    EXPECT_EQ(events.lines, expected);
    EXPECT_TRUE(events.codeLoadedAtLogin);
    EXPECT_TRUE(log.Contains("开始解压"));
    EXPECT_TRUE(log.Contains("init complete"));
}

TEST_F(DriverTest, ThreeStartUpDownloadsRaiseAThirdEachAndTheLoginWaitsForTheCode) {
    content.datas = {{"a.txt", "a"}, {"b.txt", "b"}, {"c.txt", "c"}};
    content.code = true;
    test_support::StartupContent server = content;
    // Same names with other bytes, so the digests differ and each of the three is fetched. The
    // code is alike on both sides and adds nothing to the count, which stays at 3.
    server.datas = {{"a.txt", "a 1.0.1"}, {"b.txt", "b 1.0.1"}, {"c.txt", "c 1.0.1"}};
    Serve(server, "1.0.1");
    Start({});
    ASSERT_TRUE(test_support::StepUntil(*frames, [&] { return events.Has("StartLoginGame"); }));

    std::vector<std::string> expected = UnpackEvents(package->versionFile);
    // Each finished file adds a third: 1/3, 2/3 and 3/3, counted afresh after the unpack's own
    // fractions.
    for (const char* line : {"EnterDownLoad", "UpdateProcess 0.333333", "UpdateProcess 0.666667",
                             "UpdateProcess 1.000000", "StartLoginGame"}) {
        expected.push_back(line);
    }
    EXPECT_EQ(events.lines, expected);
    EXPECT_TRUE(log.Contains("开始下载3"));
    EXPECT_TRUE(events.codeLoadedAtLogin);
    EXPECT_TRUE(driver->gameObject().GetComponent<LoadDll>());
    EXPECT_EQ(driver->m_DownloadCount, 3);
    EXPECT_EQ(driver->m_DownCompleted, 3);
    // The beacon's request runs beside the launch and may reach the server after the login event,
    // hence the wait.
    ASSERT_TRUE(test_support::StepUntil(
        *frames, [&] { return Beaconed("/gate/?cmd=addLoading&type=2&channel=1"); }));
}

TEST_F(DriverTest, AnAppUpdateShowsTheUpdateWindowWhoseButtonOpensTheStorePage) {
    sdk_test::ForgetJavaObjects<SDK::Tools::SdkTools>();
    content.datas = {{"a.txt", "a"}};
    // Served at 1.1.0, the launch ends at the update window, where 1.0.1 in the test above led to
    // downloads.
    Serve(content, "1.1.0");
    Start({});
    ASSERT_TRUE(test_support::StepUntil(*frames, [&] { return events.Has("ShowUpdateApp"); }));
    frames->Step(0.1);

    std::vector<std::string> expected = UnpackEvents(package->versionFile);
    expected.push_back("ShowUpdateApp");
    EXPECT_EQ(events.lines, expected);
    const engine::Ref<engine::GameObject> window =
        engine::GameObject::Find("Canvas/DownLoadPanel/UpdateWindow");
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->activeInHierarchy());
    // The launch stops here: the code loader is not attached, and the event list above holds no
    // login.
    EXPECT_FALSE(driver->gameObject().GetComponent<LoadDll>());

    engine::EventSystem::current().Tap("btnOpenStore");
    // The tap gets two frames to take effect before the started activities are read.
    frames->Step(0.1);
    frames->Step(0.1);
    const auto started = engine::AndroidRuntime::startedActivities();
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].data, "market://details?id=" + SDK::Config::SDKConfig::PackageName());
}

// A package version file of four first-package lines, with or without a line feed after the
// last; the server is away, so the launch goes on with the unpacked content.
class UnpackCountTest : public DriverTest,
                        public ::testing::WithParamInterface<std::pair<const char*, float>> {};

TEST_P(UnpackCountTest, TheCountIncludesAnEmptyLastLine) {
    // end is the text after the last entry, count the divisor the driver is expected to use for
    // it.
    const auto [end, count] = GetParam();
    Start({.platform = engine::PlatformKind::Linux,
           .packageFolder = true,
           .editPackageFolder = [end](const fs::path& folder) {
               // Each entry below puts its line feed in front of itself, so the file has none at
               // its end and the parameter alone decides whether one follows.
               std::string versionFile = "1.0.0";
               for (const char* name : {"w", "x", "y", "z"}) {
                   const std::string entry = std::string("DownLoad/Datas/") + name + ".txt";
                   const std::string bytes = std::string(name) + " bytes";
                   // An ofstream creates no folders, so DownLoad/Datas has to be there already
                   // from the copied build.
                   std::ofstream(folder / entry, std::ios::binary) << bytes;
                   versionFile += "\n" + entry + " " + engine::Md5Hex(bytes) + " 1 1";
               }
               std::ofstream(folder / "VersionFile.txt", std::ios::binary) << versionFile + end;
           }});
    ASSERT_TRUE(test_support::StepUntil(*frames, [&] { return log.Contains("init complete"); }));

    std::vector<std::string> expected{"EnterDecompress"};
    // Four files are copied in both cases. Over a count of 4 the fractions run 0.25, 0.5, 0.75, 1;
    // over 5 they run 0.2, 0.4, 0.6, 0.8 and never reach 1.
    for (int copied = 1; copied <= 4; ++copied) {
        expected.push_back(EventLog::Progress(static_cast<float>(copied) / count));
    }
    EXPECT_EQ(events.lines, expected);
    EXPECT_EQ(driver->m_DecompressCount, static_cast<std::int32_t>(count));
    // z is the last entry, the one whose line may lack its line feed, and it must be unpacked
    // either way.
    EXPECT_EQ(ReadFile(temp / "data/DownLoad/Datas/z.txt"), "z bytes");
}

INSTANTIATE_TEST_SUITE_P(LastLine, UnpackCountTest,
                         ::testing::Values(std::pair<const char*, float>{"", 4.0f},
                                           std::pair<const char*, float>{"\n", 5.0f}));

// On a 3:4 screen a portrait canvas is fitted to follow the height and a landscape one the width.
class CanvasFitTest : public DriverTest,
                      public ::testing::WithParamInterface<std::pair<engine::Vector2, float>> {};

TEST_P(CanvasFitTest, TheCanvasIsFittedByItsReferenceResolution) {
    const auto [reference, match] = GetParam();
    // The screen is the same for both parameters, so a different match value can come only from
    // the reference resolution.
    Start({.platform = engine::PlatformKind::MacEditor,
           .editorModel = true,
           .reference = reference,
           .screenWidth = 1440,
           .screenHeight = 1920,
           .packageFolder = true});
    frames->Step(0);
    EXPECT_EQ(canvas->GetComponent<engine::CanvasScaler>()->matchWidthOrHeight(), match);
}

INSTANTIATE_TEST_SUITE_P(Orientation, CanvasFitTest,
                         ::testing::Values(std::pair{engine::Vector2(1080, 1920), 1.0f},
                                           std::pair{engine::Vector2(1920, 1080), 0.0f}));

// The panel on a phone held upright (1080 x 1920) and on its side (1920 x 1080), with a canvas
// made for that orientation: everything inside the screen, the bar across its lower part and
// the windows in its middle.
class PanelLayoutTest : public DriverTest, public ::testing::WithParamInterface<engine::Vector2> {
  protected:
    // ASSERT macros cannot be used in a function that returns a value, so a missing object is
    // reported with EXPECT and an empty rect is returned. The caller's size check then refuses
    // that rect instead of the test following a null reference.
    static engine::Rect WorldRect(const std::string& path) {
        const engine::Ref<engine::GameObject> object =
            engine::GameObject::Find("Canvas/DownLoadPanel/" + path);
        EXPECT_TRUE(object) << path;
        return object ? static_cast<engine::RectTransform&>(object->transform()).worldRect()
                      : engine::Rect{};
    }
};

TEST_P(PanelLayoutTest, TheBarIsAcrossTheLowerPartAndTheWindowsAreCentredInsideTheScreen) {
    const engine::Vector2 screen = GetParam();
    Start({.platform = engine::PlatformKind::MacEditor,
           .editorModel = true,
           .reference = screen,
           .screenWidth = static_cast<int>(screen.x),
           .screenHeight = static_cast<int>(screen.y),
           .packageFolder = true});
    frames->Step(0);
    // Both events are raised by hand to bring up the two windows. LayoutNow then settles the rects
    // before they are measured, without another frame.
    UIDispatcher::Instance().Dispatch("ShowUpdateApp");
    UIDispatcher::Instance().Dispatch("ServerLoginNotice");
    engine::EventSystem::current().LayoutNow();

    const engine::Rect bounds{0, 0, screen.x, screen.y};
    const auto inside = [&](const engine::Rect& rect) {
        // The size comes first, since a collapsed rect at a point on the screen would pass the
        // four bounds checks.
        return rect.width > 0 && rect.height > 0 && rect.x >= bounds.x && rect.y >= bounds.y &&
               rect.max().x <= bounds.max().x && rect.max().y <= bounds.max().y;
    };
    for (const char* path :
         {"LoadingGroup/txtTip", "LoadingGroup/BarTrack", "LoadingGroup/BarTrack/txtLoad",
          "LoadingGroup/txtDesc", "UpdateWindow/Dialog", "UpdateWindow/Dialog/btnOpenStore",
          "NoticeWindow/Dialog", "NoticeWindow/Dialog/Desc"}) {
        EXPECT_TRUE(inside(WorldRect(path))) << path;
    }
    const engine::Rect bar = WorldRect("LoadingGroup/BarTrack");
    // World y grows upwards from the lower edge, so the bar's centre must lie below 480 on the
    // 1920 high screen and below 270 on the 1080 high one.
    EXPECT_LT(bar.center().y, screen.y / 4);
    EXPECT_NEAR(bar.center().x, screen.x / 2, 1);
    // At least 486 of 1080 across, or 864 of 1920.
    EXPECT_GE(bar.width, screen.x * 0.45f);
    for (const char* path : {"UpdateWindow/Dialog", "NoticeWindow/Dialog"}) {
        const engine::Rect dialog = WorldRect(path);
        // One unit of tolerance leaves room for rounding in the layout.
        EXPECT_NEAR(dialog.center().x, screen.x / 2, 1) << path;
        EXPECT_NEAR(dialog.center().y, screen.y / 2, 1) << path;
    }
    // The full bar spans its track.
    EXPECT_NEAR(WorldRect("LoadingGroup/BarTrack/imgLoading").x, bar.x, 1);
}

INSTANTIATE_TEST_SUITE_P(Orientation, PanelLayoutTest,
                         ::testing::Values(engine::Vector2(1080, 1920),
                                           engine::Vector2(1920, 1080)));

}  // namespace
