/*
 * Checks the start-up panel by raising the events it listens to, stepping frames of chosen lengths
 * and reading back its texts, bar and windows. Open builds a fresh device, engine and panel, with
 * the game's content already in the data folder, so nothing has to be downloaded. Handlers act
 * during the dispatch itself, while smoothing, tip rotation, status refresh and the scene load
 * advance with frames. A probe component in the game's templates records which of them were
 * created, a record that survives the scene change that destroys the panel.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <any>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "framework/codec/SocketDispatcher.h"
#include "framework/core/UIDispatcher.h"
#include "framework/startup/AssetDownload.h"
#include "framework/startup/DownLoadPanel.h"
#include "framework/startup/DownloadMgr.h"
#include "platform/device.h"
#include "platform/engine.h"
#include "platform/resources.h"
#include "platform/settings.h"
#include "platform/template.h"
#include "platform/ui.h"
#include "support/startup_content.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// The bar's width at 100%, as set in the panel's template; at 50% the bar is 480 wide.
constexpr float kBarWidth = 960;

// Records the objects of the game's templates as they are made: the main scene replaces the
// scene they are made in.
class PrefabProbe : public engine::Behaviour {
  public:
    // Static, so the names outlive the objects and the scene they were made in. Open clears the
    // list for each new panel.
    static inline std::vector<std::string> made;

  protected:
    void Awake() override { made.push_back(gameObject().name()); }
};

// The defaults, no stored choice on an English system, give the English texts that most tests
// expect.
struct Language {
    std::optional<int> stored;  // under "SetModelLanguageId"
    engine::SystemLanguage system = engine::SystemLanguage::English;
};

// An Android device whose data folder holds the game's login template, its first object's
// template and its main scene, with the download panel made from the sample game's template
// under a canvas.
class PanelTest : public ::testing::Test {
  protected:
    // The templates name the component by this string, so it must be registered before any of them
    // is instantiated.
    static void SetUpTestSuite() {
        engine::TypeRegistry::Instance().Register<PrefabProbe>("PrefabProbe");
    }
    static void TearDownTestSuite() { engine::TypeRegistry::Instance().Unregister("PrefabProbe"); }

    // Each call makes a device of its own.
    void Open(Language language = {}, bool withScene = true) {
        PrefabProbe::made.clear();
        // A number per call keeps the build and data folders apart when one test opens several
        // panels in the same scratch folder.
        const std::string run = std::to_string(++opened);
        test_support::StartupContent content;
        content.gameTemplates = true;
        content.prefabComponent = "PrefabProbe";
        built = content.Build(temp, "built" + run);
        const fs::path data = temp / ("data" + run);
        fs::copy(built->serverFolder / "Android/StreamingAssets", data,
                 fs::copy_options::recursive);
        // Without this bundle the main scene cannot be loaded, while everything else stays in
        // place.
        if (!withScene) {
            fs::remove(data / "DownLoad/AssetBundles/Scenes/world.bytes");
        }
        engine::DeviceProfile profile;
        profile.platform = engine::PlatformKind::Android;
        profile.systemLanguage = language.system;
        profile.writableDataFolder = data.string();
        profile.appPackagePath = built->package.string();
        profile.packageDataFolder = (temp / "package").string();
        device.emplace(profile);
        // Written after the new device is in place and before the panel is made, because the panel
        // picks its language on creation.
        if (language.stored) {
            engine::Settings::SetInt("SetModelLanguageId", *language.stored);
        }
        frames.emplace();
        canvas = engine::GameObject::Create("Canvas", nullptr, engine::TransformKind::Rect);
        canvas->AddComponent<engine::Canvas>();
        const engine::Ref<engine::GameObject> object =
            engine::Resources::Instantiate("DownLoadPanel", &canvas->transform());
        ASSERT_TRUE(object);
        panel = object->GetComponent<DownLoadPanel>();
        ASSERT_TRUE(panel);
        // A static flag that outlives the panel, so it is cleared here and in TearDown; otherwise
        // the login test could pass on a value left by an earlier test.
        DownloadMgr::EnterGame = false;
    }

    void TearDown() override { DownloadMgr::EnterGame = false; }

    // std::any keeps the argument's exact type, so progress is passed as a float literal such as
    // 0.5f, not as a double.
    static void Raise(std::string_view event, std::any argument = {}) {
        UIDispatcher::Instance().Dispatch(event, argument);
    }
    void Step(double seconds = 1.0 / 60, int count = 1) {
        for (int i = 0; i < count; ++i) {
            frames->Step(seconds);
        }
    }
    float BarWidth() const { return panel->imgLoading->rectTransform().sizeDelta().x; }
    static bool Made(const std::string& name) {
        return std::find(PrefabProbe::made.begin(), PrefabProbe::made.end(), name) !=
               PrefabProbe::made.end();
    }

    // Members are destroyed from the last to the first: the references, then the engine, then the
    // device, and the scratch folder at the end.
    test_support::TempDir temp;
    int opened = 0;
    std::optional<content_builder::BuildOutput> built;
    std::optional<engine::ScopedDevice> device;
    std::optional<engine::Engine> frames;
    engine::Ref<engine::GameObject> canvas;
    engine::Ref<DownLoadPanel> panel;
};

// The size is divided by 1024 and shown with one decimal: 12800 gives 12.5. A size of 50 is about
// 0.05, which would show as 0.0, so it is raised to the floor of 0.1, as is 0.
TEST(DownLoadPanelGetMB, KilobytesAsMegabytesWithOneDecimalAndAFloor) {
    const struct {
        float size;
        const char* text;
    } cases[] = {{0, "0.1MB"},  {2048, "2.0MB"}, {1536, "1.5MB"},
                 {50, "0.1MB"}, {103, "0.1MB"},  {12800, "12.5MB"}};
    for (const auto& c : cases) {
        EXPECT_EQ(DownLoadPanel::GetMB(c.size), c.text) << c.size;
    }
}

TEST_F(PanelTest, OnCreationTheWindowsAreHiddenTheBarIsEmptyAndTheFixedTextsAreSet) {
    Open();
    EXPECT_FALSE(panel->UpdateWindow->activeSelf());
    EXPECT_FALSE(panel->NoticeWindow->activeSelf());
    // The panel keeps the template's full width before it empties the bar; later widths are
    // fractions of this value.
    EXPECT_EQ(panel->m_LoadingSizeX, kBarWidth);
    EXPECT_EQ(BarWidth(), 0);
    EXPECT_EQ(panel->txtUpdateTitle->text(), "New Version Available");
    EXPECT_EQ(panel->txtUpdateDesc->text(),
              "A new version of the game is available. Please update it in the store to keep "
              "playing.");
    EXPECT_EQ(panel->txtConfim->text(), "OK");
    EXPECT_EQ(panel->txtNoticeConfim->text(), "OK");
    EXPECT_EQ(panel->txtNoticeTitle->text(), "Notice");
}

// A stored id wins over the system language. Without one, Traditional Chinese gives 2, Simplified
// Chinese 0 and French falls to English, 1. The stored 5 matches no language: it is kept as it is,
// and the text comes out empty.
TEST_F(PanelTest, TheLanguageIsTheStoredChoiceOrFollowsTheSystemLanguage) {
    const struct {
        Language language;
        std::int32_t id;
        const char* confirm;
    } cases[] = {
        {{std::nullopt, engine::SystemLanguage::ChineseTraditional}, 2, "確定"},
        {{std::nullopt, engine::SystemLanguage::ChineseSimplified}, 0, "确定"},
        {{std::nullopt, engine::SystemLanguage::French}, 1, "OK"},
        {{0, engine::SystemLanguage::English}, 0, "确定"},
        {{2, engine::SystemLanguage::English}, 2, "確定"},
        {{5, engine::SystemLanguage::ChineseSimplified}, 5, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        Open(c.language);
        EXPECT_EQ(panel->m_LanguageEnum, c.id);
        EXPECT_EQ(panel->txtConfim->text(), c.confirm);
        // The panel is destroyed while its engine and device still exist, then the engine, then
        // the device. Leaving this to the next Open would replace the device under a running
        // engine.
        engine::DestroyImmediate(canvas);
        frames.reset();
        device.reset();
    }
}

TEST_F(PanelTest, ProgressFollowsTheFractionThroughTheSmoothing) {
    Open();
    Raise("UpdateProcess", 0.5f);
    EXPECT_EQ(panel->nowProcess, 50);
    // At 0.1 s a frame the old display keeps half the weight.
    Step(0.1);
    // Half of the old 0 plus half of the target 50 gives 25. The next frame gives 37.5, and the
    // text drops the fraction.
    EXPECT_EQ(panel->m_UIProcess, 25);
    EXPECT_EQ(panel->txtLoad->text(), "25%");
    Step(0.1);
    EXPECT_EQ(panel->txtLoad->text(), "37%");
    // At usual frame rates it settles on the target.
    Step(1.0 / 60, 30);
    EXPECT_EQ(panel->txtLoad->text(), "50%");
    EXPECT_FLOAT_EQ(BarWidth(), kBarWidth / 2);
    // A frame of 0.2 s or more keeps the old display entirely.
    Raise("UpdateProcess", 1.0f);
    Step(0.25);
    EXPECT_EQ(panel->txtLoad->text(), "50%");
}

TEST_F(PanelTest, EnteringTheUnpackOrTheDownloadsStartsTheBarAgainFromZero) {
    Open();
    Raise("UpdateProcess", 0.75f);
    // A frame of no length gives the old display no weight, so the text reaches the target in one
    // step.
    Step(0, 1);
    EXPECT_EQ(panel->txtLoad->text(), "75%");

    // The bar and its text are reset by the event itself; no frame is stepped before the checks.
    Raise("EnterDecompress");
    EXPECT_EQ(panel->txtTip->text(), "Unpacking resources (no data used)...");
    EXPECT_EQ(panel->nowProcess, 0);
    EXPECT_EQ(BarWidth(), 0);
    EXPECT_EQ(panel->txtLoad->text(), "0%");
    EXPECT_FALSE(panel->m_DownLoading);

    // The bar is filled again so that the download event also has something to reset.
    Raise("UpdateProcess", 0.75f);
    Step(0, 1);
    Raise("EnterDownLoad");
    EXPECT_TRUE(panel->m_DownLoading);
    EXPECT_EQ(panel->m_DownDesc, "Downloading update");
    // No sizes have been set in this test, so both show the floor of GetMB.
    EXPECT_EQ(panel->txtTip->text(), "Downloading update 0.1MB/0.1MB");
    EXPECT_EQ(panel->nowProcess, 0);
    EXPECT_EQ(BarWidth(), 0);
    EXPECT_EQ(panel->txtLoad->text(), "0%");
}

TEST_F(PanelTest, TheDownloadStatusIsRefreshedOnceMoreThanHalfASecondHasPassed) {
    Open();
    Raise("EnterDownLoad");
    AssetDownload& coordinator = *AssetDownload::Instance();
    // The totals are in kilobytes and set by hand, since nothing is downloaded here: 1536 of 2048
    // reads as 1.5MB of 2.0MB.
    coordinator.TotalSize = 2048;
    coordinator.TotalCompleteSize = 1536;
    Step(0.25, 2);  // 0.5 s: not yet more than half a second
    EXPECT_EQ(panel->txtTip->text(), "Downloading update 0.1MB/0.1MB");
    Step(0.25);
    EXPECT_EQ(panel->txtTip->text(), "Downloading update 1.5MB/2.0MB");
    // The refresh restarted the timer from zero rather than keeping the spare 0.25 s, so three
    // more frames are needed. Frames of 0.25 s add up exactly in binary, which lets the test stand
    // right on the boundary.
    coordinator.TotalCompleteSize = 2048;
    Step(0.25, 2);
    EXPECT_EQ(panel->txtTip->text(), "Downloading update 1.5MB/2.0MB");
    Step(0.25);
    EXPECT_EQ(panel->txtTip->text(), "Downloading update 2.0MB/2.0MB");
}

TEST_F(PanelTest, TipsRotateEveryTwoAndAHalfSecondsStartingWithTheSecondId) {
    Open();
    // The index moves on before a tip is shown, so the order is 8, 9, then back round to 7, and 8
    // again.
    panel->m_LanguageIDs = {7, 8, 9};
    const std::vector<std::string> tips = {
        "Tip: Connect to Wi-Fi to finish downloads faster.",    // 8
        "Tip: Don't forget to check your mailbox for gifts.",   // 9
        "Tip: Upgrading your gear greatly boosts your power.",  // 7
        "Tip: Connect to Wi-Fi to finish downloads faster.",    // 8
    };
    // The first tip comes with the first frame, without waiting out a full interval.
    Step(0.5);
    EXPECT_EQ(panel->txtDesc->text(), tips[0]);
    for (std::size_t next = 1; next < tips.size(); ++next) {
        // The timer reaches 0 after 2.5 s and changes the tip when it drops below.
        Step(0.5, 5);
        EXPECT_EQ(panel->txtDesc->text(), tips[next - 1]);
        Step(0.5);
        EXPECT_EQ(panel->txtDesc->text(), tips[next]);
    }
}

TEST_F(PanelTest, AnOnlyTipIsShownAgainAndAgain) {
    Open();
    // With a single id, moving on wraps straight back to index 0, which must not run past the end
    // of the list.
    panel->m_LanguageIDs = {6};
    Step(0.5);
    EXPECT_EQ(panel->txtDesc->text(), "Tip: Log in every day to collect your rewards.");
    EXPECT_EQ(panel->m_LanguageIDIndex, 0);
}

TEST_F(PanelTest, TheLoginCreatesTheLoginTemplateAndLetsTheGameEnter) {
    Open();
    // The login template is made during the dispatch, so the probe has its name before any frame
    // is stepped.
    Raise("StartLoginGame");
    EXPECT_EQ(panel->nowProcess, 10);
    EXPECT_TRUE(Made("loginprefab"));
    EXPECT_TRUE(DownloadMgr::EnterGame);
    Raise("RequestSeverData");
    EXPECT_EQ(panel->nowProcess, 30);
}

TEST_F(PanelTest, AfterTheLoginTheSceneLoadsAfterATenthOfASecondAndTheBarClimbsByTwoToAHundred) {
    Open();
    // Gives the tip a text, so that its clearing by the event can be seen.
    panel->txtTip->SetText("something");
    Raise("LoginComplete");
    EXPECT_TRUE(panel->m_Logined);
    EXPECT_EQ(panel->txtTip->text(), "");
    EXPECT_EQ(panel->nowProcess, 20);

    // Unscaled time counts: the game may be paused.
    frames->SetTimeScale(0);
    Step(0.05, 2);  // 0.1 s: not yet below 0
    EXPECT_TRUE(panel->m_StartLoad);
    EXPECT_FALSE(panel->asyncOperation);
    Step(0.05);
    EXPECT_FALSE(panel->m_StartLoad);
    ASSERT_TRUE(panel->asyncOperation);
    // Activation is held back so that the new scene cannot replace the panel before the bar has
    // reached 100.
    EXPECT_FALSE(panel->asyncOperation->allowSceneActivation());
    // The load had not progressed yet in the frame it started.
    EXPECT_EQ(panel->nowProcess, 20);
    frames->SetTimeScale(1);

    // A copy of the shared pointer keeps the operation alive for the checks after the panel, and
    // its own pointer, are gone.
    const std::shared_ptr<engine::SceneLoadOperation> load = panel->asyncOperation;
    float expected = 20;
    // From 20 to 98 takes 39 frames at 2 a frame. The load is already at 0.9 or more in the first
    // of them, so it is the fixed step that sets the pace, not the load.
    while (expected < 98) {
        Step();
        expected += 2;
        ASSERT_EQ(panel->nowProcess, expected);
        EXPECT_GE(load->progress(), 0.9f);
        EXPECT_FALSE(panel->m_LoadSceneComplete);
        EXPECT_FALSE(Made("hotprefab"));
    }
    // At 100 the scene is released and replaces the first scene, the panel with it, in the
    // same frame.
    Step();
    // The reference turns false once its object is destroyed, so the panel's fields must not be
    // read from here on.
    EXPECT_FALSE(panel);
    EXPECT_TRUE(load->allowSceneActivation());
    EXPECT_TRUE(Made("hotprefab"));
    EXPECT_TRUE(load->isDone());
    EXPECT_TRUE(engine::GameObject::Find("Ground"));
}

TEST_F(PanelTest, WithoutTheMainScenesBundleTheBarStopsAndNothingCompletes) {
    Open({}, /*withScene=*/false);
    Raise("LoginComplete");
    // Three frames make 0.15 s, past the delay of 0.1 s: the start is tried once and given up,
    // leaving no operation.
    Step(0.05, 3);
    EXPECT_FALSE(panel->m_StartLoad);
    EXPECT_FALSE(panel->asyncOperation);
    // With a running load, 60 frames would be more than enough to reach 100; here the bar stays at
    // the 20 set by the login event.
    Step(1.0 / 60, 60);
    EXPECT_EQ(panel->nowProcess, 20);
    EXPECT_FALSE(panel->m_LoadSceneComplete);
    EXPECT_FALSE(Made("hotprefab"));
}

TEST_F(PanelTest, TheUpdateWindowAndTheServerNoticeAreShownWhenAsked) {
    Open();
    Raise("ShowUpdateApp");
    EXPECT_TRUE(panel->UpdateWindow->activeSelf());
    Raise("ServerLoginNotice");
    EXPECT_TRUE(panel->NoticeWindow->activeSelf());
    EXPECT_EQ(panel->txtNoticeTitle->text(), "Notice");
    EXPECT_EQ(panel->txtNoticeDesc->text(), "Unable to reach the server. Please try again later.");
}

// Reachability decides the text: only a device with no network is told to check its settings,
// while mobile data and a local network both put it down to the server.
TEST_F(PanelTest, AnOfflineLoginExplainsTheMissingNetworkOrTheServer) {
    const struct {
        engine::NetworkReachability network;
        const char* title;
        const char* desc;
    } cases[] = {
        {engine::NetworkReachability::NotReachable, "No Network Connection",
         "Please check your network settings and try again."},
        {engine::NetworkReachability::CarrierDataNetwork, "Notice",
         "Unable to reach the server. Please try again later."},
        {engine::NetworkReachability::LocalAreaNetwork, "Notice",
         "Unable to reach the server. Please try again later."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(engine::ToString(c.network));
        Open();
        // Set after Open, which replaces the device, and before the event, whose handler reads it.
        engine::Device::SetInternetReachability(c.network);
        // This event comes through the socket dispatcher rather than the UI one, with an empty
        // payload.
        SocketDispatcher::Instance().Dispatch("OffLineLogin", std::span<const std::uint8_t>());
        EXPECT_TRUE(panel->NoticeWindow->activeSelf());
        EXPECT_EQ(panel->txtNoticeTitle->text(), c.title);
        EXPECT_EQ(panel->txtNoticeDesc->text(), c.desc);
        engine::DestroyImmediate(canvas);
        frames.reset();
        device.reset();
    }
}

TEST_F(PanelTest, ADestroyedPanelNoLongerListens) {
    Open();
    // Both dispatchers are singletons that outlive the panel, so it has to remove its handlers
    // when destroyed. DestroyImmediate does this at once, without waiting for a frame.
    engine::DestroyImmediate(canvas);
    EXPECT_FALSE(SocketDispatcher::Instance().HasEventListener("OffLineLogin"));
    // Would reach the destroyed panel if its handlers were still registered.
    Raise("UpdateProcess", 0.5f);
    Raise("EnterDownLoad");
    Raise("LoginComplete");
}

}  // namespace
