/*
 * Starts the app's entry on a simulated phone and checks what happens before the driver's object
 * is switched on: the beacon request, the privacy dialog and the splash video. The fixture builds
 * an app package in a temporary folder, points its gate addresses at a loopback server and creates
 * the first scene from JSON. A test calls StartPhone, stores settings if it needs them, calls
 * LoadFirstScene and then steps frames by hand. Requests arrive on the server's thread, so they
 * are kept under a mutex and awaited while the engine steps. Two parameterised suites reuse the
 * fixture for the dialog's language and its layout.
 */
#include "framework/startup/SDKStartGame.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "framework/common/FrameworkSettings.h"
#include "framework/startup/PrivacyPanel.h"
#include "platform/device.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/settings.h"
#include "platform/template.h"
#include "platform/ui.h"
#include "platform/video.h"
#include "sdk/SDKMgr.h"
#include "sdk/config/SDKConfig.h"
#include "support/content_fixture.h"
#include "support/loopback_server.h"
#include "support/step_until.h"
#include "support/temp_dir.h"
#include "support/test_paths.h"

namespace {

using SDK::SDKMgr;
using SDK::Config::SDKConfig;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The ids "driver" and "canvas" are what the entry's two ref fields resolve to, so an id and its
// ref must change together. The root's name matters too: Dialog() looks for "Canvas/PrivacyPanel".
// The reference resolution equals the default screen in Device.
constexpr const char* kFirstScene = R"({
  "name": "Canvas", "id": "canvas", "layer": 5, "transform": {"kind": "rect"},
  "components": [
    {"type": "Canvas"},
    {"type": "CanvasScaler",
     "fields": {"uiScaleMode": 1, "referenceResolution": [1080, 1920], "matchWidthOrHeight": 0}}
  ],
  "children": [
    {"name": "DownLoad", "id": "driver"},
    {"name": "SDKStartGame", "components": [
      {"type": "SDKStartGame",
       "fields": {"m_DownLoadGo": {"ref": "driver"}, "m_Canvas": {"ref": "canvas"}}}]}
  ]
})";

// The default for StartPhone. Two tests pass a shorter list to see how the entry behaves when one
// of these templates is absent from the package.
const std::vector<std::string> kBuiltInTemplates = {"PrivacyPanel", "VideoPlay"};

// An app package holding the sample game's built-in templates of these names, the splash video
// and framework settings whose gate address is gateAddress.
content_builder::BuildOutput BuildEntryPackage(const test_support::TempDir& temp,
                                               const std::string& gateAddress,
                                               const std::vector<std::string>& templates) {
    // The templates come from the game's own folder in the source tree, so a change to the dialog
    // there is tested here as well.
    const std::filesystem::path game = test_paths::SourceDir() / "game/templates";
    nlohmann::json settings = nlohmann::json::parse(test_support::ReadFile(
        test_support::ContentSource() / std::string(FrameworkSettings::kFileName)));
    // Both addresses are replaced, so the beacon reaches the loopback server whichever of the two
    // is chosen.
    settings["Test_ServerIP"] = gateAddress;
    settings["Release_ServerIP"] = gateAddress;
    // The settings go to two places: the source folder that the package is built from, and the
    // folder that StartPhone hands over as packageDataFolder. Both copies need the rewritten gate
    // address.
    temp.Write("source/" + std::string(FrameworkSettings::kFileName), settings.dump());
    // Where an iPhone keeps its package data: a folder.
    temp.Write("package/" + std::string(FrameworkSettings::kFileName), settings.dump());
    // A template needs its file and its entry in "res". A name left out of templates gets neither,
    // so the package still builds and the lack shows when the entry asks for it.
    nlohmann::json res = nlohmann::json::array();
    for (const std::string& name : templates) {
        const std::string file = name + ".json";
        temp.Write("source/res/" + file, test_support::ReadFile(game / file));
        res.push_back({{"file", file}, {"source", "res/" + file}});
    }
    // The path below "source/" has to match the "source" value of the package entry in
    // content.json.
    temp.Write(
        "source/package/Video/startani.mp4",
        test_support::ReadFile(test_support::ContentSource() / "package/Video/startani.mp4"));
    nlohmann::json content = nlohmann::json::parse(R"({"version": "1.0.0", "bundles": [],
      "files": [],
      "package": [{"file": "Video/startani.mp4", "source": "package/Video/startani.mp4"}]})");
    content["res"] = res;
    temp.Write("source/content.json", content.dump());
    // The build comes last because it reads the folder filled above.
    return content_builder::Build(temp / "source", temp / "built", test_support::TestSigningKey());
}

// Defaults describe an English Android phone held upright. Designated initialisers change single
// fields: {.platform = IPhone} keeps 1080 by 1920 and English.
struct Device {
    engine::PlatformKind platform = engine::PlatformKind::Android;
    engine::SystemLanguage language = engine::SystemLanguage::English;
    int width = 1080;
    int height = 1920;
};

// A phone with the built package, a beacon server on loopback that notes every request, and the
// first scene: a Global, the UI root with the driver's object and the entry.
class EntryTest : public ::testing::Test {
  protected:
    // The server starts here, before StartPhone, because the package built there contains the
    // server's address. The handler is registered first, so no request can arrive without one.
    EntryTest() {
        beacon_.server().Get("/",
                             [this](const httplib::Request& request, httplib::Response& reply) {
                                 const std::lock_guard lock(mutex_);
                                 // The target is the path together with the query, which is why
                                 // the expectations read "/?cmd=..." in one piece. The lock is
                                 // needed because this runs on the server's thread.
                                 requests_.push_back(request.target);
                                 reply.set_content("beacon noted", "text/plain");
                             });
        beacon_.Start();
    }

    // The gate address the package's settings hold.
    std::string Gate() const { return beacon_.Url("/"); }

    // Must run before LoadFirstScene and Frame, which need the engine. The package is built first
    // since the profile holds its path, and the device is in place before the engine starts. The
    // members are declared in that same order, so the engine is destroyed before the device it
    // runs on.
    void StartPhone(const Device& device = {},
                    const std::vector<std::string>& templates = kBuiltInTemplates) {
        built_.emplace(BuildEntryPackage(temp_, Gate(), templates));
        engine::DeviceProfile profile;
        profile.platform = device.platform;
        profile.systemLanguage = device.language;
        profile.screenWidth = device.width;
        profile.screenHeight = device.height;
        profile.appPackagePath = built_->package.string();
        profile.packageDataFolder = (temp_ / "package").string();
        profile.writableDataFolder = (temp_ / "data").string();
        device_.emplace(profile);
        engine_.emplace();
    }

    // The first scene, loaded: the entry's creation has run, its first frame has not.
    void LoadFirstScene() {
        // Global exists before the scene is created, so the entry can already find it, with IsTest
        // set, while its own creation code runs.
        const auto global = engine::Template::Parse(
            "Global", R"({"name": "Global", "components": [{"type": "Global",
                          "fields": {"IsTest": true}}]})");
        engine::Instantiate(*global);
        const auto scene = engine::Template::Parse("FirstScene", kFirstScene);
        canvas_ = engine::Instantiate(*scene);
        // Off by now, so found through the entry rather than by name.
        driver_ = canvas_->GetComponentInChildren<SDKStartGame>()->m_DownLoadGo;
    }

    // One step is a sixtieth of a second of engine time, however long the real frame takes.
    void Frame() { engine_->Step(1.0 / 60); }

    // Returns a copy made under the lock, so a matcher can walk it while the server thread adds
    // further requests.
    std::vector<std::string> Requests() {
        const std::lock_guard lock(mutex_);
        return requests_;
    }
    // Waits for at least count requests. A test that wants an exact number compares the whole list
    // afterwards.
    bool AwaitRequests(std::size_t count) {
        return test_support::StepUntil(*engine_, [&] { return Requests().size() >= count; });
    }

    // Gives an empty reference while no dialog is there, so the result can be tested as a
    // condition.
    static engine::Ref<engine::GameObject> Dialog() {
        return engine::GameObject::Find("Canvas/PrivacyPanel");
    }
    // Takes the first text at or below the named object, so a button's name gives its caption. An
    // unknown name gives an empty reference; callers that use the text directly must first make
    // sure the dialog is shown.
    static engine::Ref<engine::Text> Label(const std::string& name) {
        const auto object = engine::GameObject::Find(name);
        return object ? object->GetComponentInChildren<engine::Text>()
                      : engine::Ref<engine::Text>();
    }
    static void Tap(const std::string& name) { engine::EventSystem::current().Tap(name); }

    // Before the server, so that they outlive its thread.
    std::mutex mutex_;
    // Guarded by mutex_, in order of arrival.
    std::vector<std::string> requests_;
    test_support::LoopbackServer beacon_;
    // Declared before the package, device and engine, so the folder they use is removed after they
    // are gone.
    test_support::TempDir temp_;
    // Optional, like the device and the engine, because each test chooses its phone and templates
    // in StartPhone.
    std::optional<content_builder::BuildOutput> built_;
    std::optional<engine::ScopedDevice> device_;
    std::optional<engine::Engine> engine_;
    // Exists from the fixture's construction on, so it also catches what is logged while the phone
    // starts and the scene loads.
    engine::ScopedLogCapture log_;
    engine::Ref<engine::GameObject> canvas_;
    engine::Ref<engine::GameObject> driver_;
};

// With no stored consent the first frame sends the beacon and shows the dialog, and then the entry
// waits. The tap stores the consent, removes the dialog, switches the driver on and shows the
// video, with a single frame stepped after it.
TEST_F(EntryTest, FirstRunSendsTheBeaconShowsTheDialogAndHoldsTheDriverUntilConsent) {
    StartPhone();
    LoadFirstScene();
    ASSERT_TRUE(driver_);
    EXPECT_FALSE(driver_->activeSelf()) << "the driver is off once the entry is created";

    Frame();
    const auto dialog = Dialog();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->transform().localScale(), engine::Vector3(1, 1, 1));
    EXPECT_EQ(dialog->transform().localPosition(), engine::Vector3(0, 0, 0));
    ASSERT_TRUE(AwaitRequests(1));
    EXPECT_THAT(Requests(), ElementsAre("/?cmd=addLoading&type=1&channel=1"));
    // A separate wait: the server notes the request before its reply has travelled back, so the
    // log line can come some frames later.
    EXPECT_TRUE(test_support::StepUntil(*engine_, [&] { return log_.Contains("beacon noted"); }))
        << "the reply is logged";

    // Thirty steps are half a second of engine time, enough to show that the gate waits for the
    // tap and does not open by itself.
    for (int i = 0; i < 30; ++i) {
        Frame();
    }
    EXPECT_FALSE(driver_->activeSelf());
    EXPECT_FALSE(engine::GameObject::Find("VideoPlay"));
    EXPECT_FALSE(SDKMgr::AgreePrivacy());

    Tap("btnPrivacyYes");
    Frame();
    EXPECT_EQ(engine::Settings::GetInt(SDKMgr::kAgreePrivacyKey), 1);
    // The reference was taken while the dialog was alive and turns false once its object is
    // destroyed.
    EXPECT_FALSE(dialog) << "the dialog is gone";
    EXPECT_TRUE(driver_->activeSelf());
    const auto video = engine::GameObject::Find("VideoPlay");
    ASSERT_TRUE(video) << "the splash video shows in the same frame";
    // The video belongs to the scene that outlives scene changes, so loading the next scene does
    // not cut it off. Addresses are compared because it must be that very scene.
    EXPECT_EQ(&video->scene(), &engine_->dontDestroyOnLoadScene());
    // Still one request: consent does not send the first milestone a second time.
    EXPECT_THAT(Requests(), ElementsAre("/?cmd=addLoading&type=1&channel=1"));
}

// The counter takes the place of the entry's own action, so the driver plays no part here. The
// handler is called directly, twice without a frame between, which leaves the panel in existence
// for the second press. One run after two presses shows that the action is used up by the first.
TEST_F(EntryTest, ASecondPressOfAgreeStoresTheFlagAgainAndRunsNothing) {
    StartPhone();
    LoadFirstScene();
    Frame();
    const auto panel = Dialog()->GetComponent<PrivacyPanel>();
    int runs = 0;
    panel->m_Action = [&] { ++runs; };
    panel->btnPrivacyYesClick();
    panel->btnPrivacyYesClick();
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(SDKMgr::AgreePrivacy());
}

// The consent is stored before the scene loads. Creation still switches the driver off, and the
// first frame switches it on again.
TEST_F(EntryTest, SecondRunStartsTheVideoAndTheDriverInTheFirstFrameWithoutADialog) {
    StartPhone();
    engine::Settings::SetInt(SDKMgr::kAgreePrivacyKey, 1);
    LoadFirstScene();
    EXPECT_FALSE(driver_->activeSelf());

    Frame();
    EXPECT_TRUE(driver_->activeSelf());
    EXPECT_FALSE(Dialog());
    const auto video = engine::GameObject::Find("VideoPlay");
    ASSERT_TRUE(video);
    const auto player = video->GetComponent<engine::VideoPlayer>();
    ASSERT_TRUE(player);
    EXPECT_EQ(player->url, SDKMgr::GetDataFilePath("Video/startani.mp4"));
    // The player is tested on each pass because stepping the engine may destroy the video object,
    // and an empty reference must not be followed.
    EXPECT_TRUE(test_support::StepUntil(*engine_, [&] { return player && player->isPrepared(); }))
        << "the package's splash video is found and played";
    ASSERT_TRUE(AwaitRequests(1));
    EXPECT_THAT(Requests(), ElementsAre("/?cmd=addLoading&type=1&channel=1"));
}

TEST_F(EntryTest, ThePrivacyAndTermsButtonsOpenTheirPagesAndLeaveTheGateWaiting) {
    StartPhone();
    LoadFirstScene();
    Frame();
    Tap("btnPrivacy");
    Frame();
    Tap("btnTerms");
    Frame();

    // The matcher also checks the order: the privacy page was tapped first.
    EXPECT_THAT(engine::Device::openedURLs(),
                ElementsAre(std::string(SDKConfig::Url_Privacy),
                            std::string(SDKConfig::Url_TermsOfService)));
    EXPECT_TRUE(Dialog());
    EXPECT_FALSE(driver_->activeSelf());
    EXPECT_FALSE(SDKMgr::AgreePrivacy());
    EXPECT_FALSE(engine::GameObject::Find("VideoPlay"));
}

TEST_F(EntryTest, AnUnreachableBeaconServerOnlyLogsTheAddressAndTheErrorInRed) {
    beacon_.Stop();  // nothing listens on its port any more
    StartPhone();
    engine::Settings::SetInt(SDKMgr::kAgreePrivacyKey, 1);
    LoadFirstScene();
    Frame();
    EXPECT_TRUE(driver_->activeSelf()) << "the beacon never holds start-up back";

    const std::string address = Gate() + "?cmd=addLoading&type=1&channel=1";
    // Collects the error lines afresh on each call, so the same lambda serves both the wait and
    // the final check.
    const auto errors = [&] {
        std::vector<std::string> lines;
        for (const auto& entry : log_.sink().entries()) {
            if (entry.level == engine::LogLevel::Error) {
                lines.push_back(entry.line);
            }
        }
        return lines;
    };
    ASSERT_TRUE(test_support::StepUntil(*engine_, [&] { return errors().size() >= 2; }));
    // The wait ends as soon as two lines are there. Ten more frames give a third one, such as from
    // a repeated attempt, time to appear before the exact count is checked.
    for (int i = 0; i < 10; ++i) {
        Frame();
    }
    const auto lines = errors();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "<color=red>" + address + "</color>");
    EXPECT_TRUE(lines[1].starts_with("<color=red>") && lines[1].ends_with("</color>"));
    // The two tags take 19 characters, so a longer line has some error text between them. The text
    // itself comes from the network layer and is not compared.
    EXPECT_GT(lines[1].size(), std::string("<color=red></color>").size()) << "the error text";
    EXPECT_TRUE(driver_->activeSelf());
}

TEST_F(EntryTest, TheSecondMilestoneIsTheGateAddressFollowedDirectlyByItsQuery) {
    StartPhone();
    engine::Settings::SetInt(SDKMgr::kAgreePrivacyKey, 1);
    LoadFirstScene();
    // The gate address already ends in "/", so the query follows with no further slash and reaches
    // the server as "/?cmd=...".
    EXPECT_EQ(SDKStartGame::MilestoneUrl(2), Gate() + "?cmd=addLoading&type=2&channel=1");

    Frame();
    // Sending needs a component to run on. The driver is active by now, because the stored consent
    // let the frame above switch it on.
    SDKStartGame::SendMilestone(*driver_->GetOrAddComponent<engine::Canvas>(), 2);
    ASSERT_TRUE(AwaitRequests(2));
    // Both requests can be under way at once, so their order of arrival is open.
    EXPECT_THAT(Requests(), ::testing::UnorderedElementsAre("/?cmd=addLoading&type=1&channel=1",
                                                            "/?cmd=addLoading&type=2&channel=1"));
}

// No consent is stored, yet five frames bring neither dialog nor video, unlike the Android runs,
// which show the dialog in the first frame.
TEST_F(EntryTest, OnTheIPhoneTheGateDoesNotOpenAndTheDriverStaysOff) {
    StartPhone({.platform = engine::PlatformKind::IPhone});
    LoadFirstScene();
    for (int i = 0; i < 5; ++i) {
        Frame();
    }
    EXPECT_FALSE(Dialog());
    EXPECT_FALSE(driver_->activeSelf());
    EXPECT_FALSE(engine::GameObject::Find("VideoPlay"));
}

TEST_F(EntryTest, WithoutTheDialogTemplateTheGateStaysClosedWithAClearError) {
    // Leaves out the dialog. The entry cannot ask for consent then, and a missing question must
    // not count as a yes.
    StartPhone({}, {"VideoPlay"});
    LoadFirstScene();
    Frame();
    Frame();
    EXPECT_TRUE(log_.Contains("The app package holds no built-in template \"PrivacyPanel\""));
    EXPECT_FALSE(driver_->activeSelf()) << "no consent, no start";
    EXPECT_FALSE(engine::GameObject::Find("VideoPlay"));
    // The gate failed at its first step, so the beacon was requested before the dialog.
    ASSERT_TRUE(AwaitRequests(1));
    EXPECT_THAT(Requests(), ElementsAre("/?cmd=addLoading&type=1&channel=1"));
}

// The opposite of the missing dialog: the splash is only decoration, so its absence is logged and
// the driver still starts in the first frame.
TEST_F(EntryTest, WithoutTheVideoTemplateStartUpGoesOnWithoutTheSplash) {
    StartPhone({}, {"PrivacyPanel"});
    engine::Settings::SetInt(SDKMgr::kAgreePrivacyKey, 1);
    LoadFirstScene();
    Frame();
    EXPECT_TRUE(log_.Contains(" no ui:VideoPlay"));
    EXPECT_TRUE(driver_->activeSelf());
}

// The case's name becomes part of the test's name, so it must be unique and made of letters and
// digits. An empty stored means no language was saved. The index in shown is 0 for simplified
// Chinese, 1 for English and 2 for traditional Chinese.
struct LanguageCase {
    const char* what;
    engine::SystemLanguage system;
    std::optional<int> stored;
    int shown;
};

class DialogLanguageTest : public EntryTest, public ::testing::WithParamInterface<LanguageCase> {};

// The language is stored before the scene loads, as the dialog takes its texts when it appears.
// One index picks the entry in all five text arrays, so these must keep the same language order.
TEST_P(DialogLanguageTest, TheTextsFollowTheStoredLanguageElseTheDevices) {
    const LanguageCase& c = GetParam();
    StartPhone({.language = c.system});
    if (c.stored) {
        engine::Settings::SetInt(PrivacyPanel::kLanguageIdKey, *c.stored);
    }
    LoadFirstScene();
    Frame();
    ASSERT_TRUE(Dialog());
    const auto at = static_cast<std::size_t>(c.shown);
    EXPECT_EQ(Label("Canvas/PrivacyPanel/Dialog/Title")->text(), PrivacyPanel::title[at]);
    EXPECT_EQ(Label("Canvas/PrivacyPanel/Dialog/Desc")->text(), PrivacyPanel::desc[at]);
    EXPECT_EQ(Label("btnPrivacy")->text(), PrivacyPanel::privacy[at]);
    EXPECT_EQ(Label("btnTerms")->text(), PrivacyPanel::terms[at]);
    EXPECT_EQ(Label("btnPrivacyYes")->text(), PrivacyPanel::privacyYes[at]);
}

// A French device gets English, index 1. The stored 7 is no index into three texts, so the device
// decides and traditional Chinese gives 2.
INSTANTIATE_TEST_SUITE_P(
    Cases, DialogLanguageTest,
    ::testing::Values(
        LanguageCase{"TraditionalDevice", engine::SystemLanguage::ChineseTraditional, {}, 2},
        LanguageCase{"SimplifiedDevice", engine::SystemLanguage::ChineseSimplified, {}, 0},
        LanguageCase{"FrenchDevice", engine::SystemLanguage::French, {}, 1},
        LanguageCase{"StoredTraditionalOnEnglish", engine::SystemLanguage::English, 2, 2},
        LanguageCase{"StoredEnglishOnTraditional", engine::SystemLanguage::ChineseTraditional, 1,
                     1},
        LanguageCase{"StoredSimplifiedOnFrench", engine::SystemLanguage::French, 0, 0},
        LanguageCase{"StoredOutOfRangeFallsBack", engine::SystemLanguage::ChineseTraditional, 7,
                     2}),
    [](const auto& info) { return std::string(info.param.what); });

// Pins the wording itself. The language test compares the labels with these same arrays, so it
// would not notice a changed text. The first description ends in a space, which is part of what is
// expected.
TEST(PrivacyTexts, AreTheGivenOnes) {
    EXPECT_EQ(PrivacyPanel::desc[0], "我确认我已阅读并接受隐私政策和使用条款 ");
    EXPECT_EQ(PrivacyPanel::desc[1],
              "I confirm I have read and accept the Privacy Policy and Terms of Use.");
    EXPECT_EQ(PrivacyPanel::desc[2], "我確認我已閱讀並接受隱私政策和使用條款");
    EXPECT_THAT(PrivacyPanel::title, ElementsAre("重要提示", "Important Notice", "重要提示"));
    EXPECT_THAT(PrivacyPanel::privacy, ElementsAre("隐私政策", "Privacy Policy", "隱私政策"));
    EXPECT_THAT(PrivacyPanel::terms, ElementsAre("使用条款", "Terms of Use", "使用條款"));
    EXPECT_THAT(PrivacyPanel::privacyYes, ElementsAre("同意", "I Agree", "同意"));
}

// No language is stored in these cases, so the device's language decides which texts have to fit.
struct ScreenCase {
    const char* what;
    int width;
    int height;
    engine::SystemLanguage language;
};

class DialogLayoutTest : public EntryTest, public ::testing::WithParamInterface<ScreenCase> {};

// The dialog sits inside the screen, centred, and every label's text fits its box.
TEST_P(DialogLayoutTest, TheDialogIsCentredOnScreenAndEveryTextFitsItsBox) {
    const ScreenCase& c = GetParam();
    StartPhone({.language = c.language, .width = c.width, .height = c.height});
    LoadFirstScene();
    Frame();
    // Brings the layout up to date at once, because the rectangles are read below without a
    // further frame.
    engine::EventSystem::current().LayoutNow();

    const auto dialog = engine::GameObject::Find("Canvas/PrivacyPanel/Dialog");
    ASSERT_TRUE(dialog);
    // Turns the canvas's units into screen pixels; needed for the font size below, while world
    // rectangles are compared with the screen directly.
    const float scale = canvas_->GetComponent<engine::Canvas>()->scaleFactor();
    const engine::Rect box = static_cast<engine::RectTransform&>(dialog->transform()).worldRect();
    EXPECT_GE(box.x, 0.0f);
    EXPECT_GE(box.y, 0.0f);
    EXPECT_LE(box.max().x, static_cast<float>(c.width));
    EXPECT_LE(box.max().y, static_cast<float>(c.height));
    EXPECT_NEAR(box.center().x, c.width / 2.0f, 1.0f);
    EXPECT_NEAR(box.center().y, c.height / 2.0f, 1.0f);
    // On a screen 1080 wide this asks for at least 486 pixels, on one 1920 wide for 864.
    EXPECT_GE(box.width, c.width * 0.45f) << "large enough to read";

    const auto labels = dialog->GetComponentsInChildren<engine::Text>();
    // Title, description and the captions of the three buttons. A label added to the template
    // needs this number changed.
    EXPECT_EQ(labels.size(), 5u);
    for (const auto& label : labels) {
        const auto& rect = static_cast<engine::RectTransform&>(label->transform());
        SCOPED_TRACE(label->gameObject().name());
        EXPECT_FALSE(label->text().empty());
        // Both heights are in the label's own units, so no scale is applied here.
        EXPECT_LE(label->preferredHeight(), rect.rect().height) << "no line is cut off";
        // At a scale of 1.5 a font size of 14 gives 21 pixels and passes, while 13 gives 19.5 and
        // fails.
        EXPECT_GE(static_cast<float>(label->fontSize()) * scale, 20.0f) << "readable type";
        const engine::Rect drawn = rect.worldRect();
        EXPECT_GE(drawn.x, box.x);
        EXPECT_LE(drawn.max().x, box.max().x);
        EXPECT_GE(drawn.y, box.y);
        EXPECT_LE(drawn.max().y, box.max().y);
    }
}

// English and Chinese texts differ in length and in where lines may break, so both orientations
// are tried with both.
INSTANTIATE_TEST_SUITE_P(
    Screens, DialogLayoutTest,
    ::testing::Values(
        ScreenCase{"PortraitEnglish", 1080, 1920, engine::SystemLanguage::English},
        ScreenCase{"PortraitChinese", 1080, 1920, engine::SystemLanguage::ChineseSimplified},
        ScreenCase{"LandscapeEnglish", 1920, 1080, engine::SystemLanguage::English},
        ScreenCase{"LandscapeTraditional", 1920, 1080, engine::SystemLanguage::ChineseTraditional}),
    [](const auto& info) { return std::string(info.param.what); });

}  // namespace
