/*
 * Plays small content packages through the real player and checks where a run stops, what it
 * writes and how it fails, then checks option parsing and the progress bar as plain values. A run
 * takes one path: source files go into a temporary folder, the content builder turns them into a
 * package, PlayerOptions::Parse reads an argument list, and RunPlayer returns a result while it
 * writes its output to a string stream. The package has to be built before the options are made,
 * because its path is one of the arguments. Runs are steered by moments such as frame:6 or
 * scene:Launch+4, which is why exact frame numbers can be expected.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/render.h"
#include "player/Player.h"
#include "player/PlayerOptions.h"
#include "player/ProgressView.h"
#include "sdk/config/sdk_config_fixture.h"
#include "support/content_fixture.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using player::PlayerOptions;

// A first scene with a canvas and one button that switches a marker object on when tapped.
const char* const kLaunchScene = R"({
  "name": "Launch",
  "roots": [{
    "name": "Canvas", "layer": 5, "transform": {"kind": "rect"},
    "components": [{"type": "Canvas"},
                   {"type": "CanvasScaler", "fields": {"uiScaleMode": 1,
                                                       "referenceResolution": [1080, 1920]}}],
    "children": [{"name": "Go", "transform": {"kind": "rect", "sizeDelta": [400, 160]},
                  "components": [{"type": "Image"}, {"type": "Button"}]}]
  }]
})";

// An app package whose only content is that scene, built by the content builder with the
// fixture framework settings.
class PlayerTest : public ::testing::Test {
  protected:
    // Everything the builder reads has to be in the source folder before Build is called. The
    // "source" paths in content.json are relative to that folder, so the scene is written to
    // source/res/Launch.json but listed as res/Launch.json.
    void SetUp() override {
        temp.Write("source/res/Launch.json", kLaunchScene);
        // The extra braces around the file entry make "res" an array holding one object. With one
        // pair fewer, nlohmann would make "res" that object itself.
        temp.Write(
            "source/content.json",
            nlohmann::json{{"version", "1.0.0"},
                           {"res", {{{"file", "Launch.json"}, {"source", "res/Launch.json"}}}}}
                .dump());
        fs::copy_file(test_support::ContentSource() / "frameworksettings.json",
                      temp / "source/frameworksettings.json");
        built =
            content_builder::Build(temp / "source", temp / "built", test_support::TestSigningKey());
    }

    // Puts the shared arguments first and the test's own after them. It dereferences built, so it
    // may be called only once SetUp has stored the build there.
    PlayerOptions Options(std::vector<std::string> extra) const {
        std::vector<std::string> arguments{"--package",
                                           built->package.string(),
                                           "--data",
                                           (temp / "data").string(),
                                           "--run-folder",
                                           (temp / "run").string(),
                                           "--plain",
                                           "--fps",
                                           "0"};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        return PlayerOptions::Parse(arguments);
    }

    // The output gathers in out, so a test that plays more than once also finds the text of its
    // earlier runs there.
    player::PlayerResult Play(std::vector<std::string> extra) {
        return player::RunPlayer(Options(std::move(extra)), out);
    }

    test_support::TempDir temp;
    // Empty until SetUp has written the sources and built them.
    std::optional<content_builder::BuildOutput> built;
    std::ostringstream out;
};

TEST_F(PlayerTest, RunsToItsTargetThroughItsScriptAndWritesScreenshotsAtTheirMoments) {
    const player::PlayerResult result = Play(
        {"--until", "frame:6", "--tap", "Go@frame:2", "--screenshot", "shots/two.png@frame:2"});
    ASSERT_EQ(result.exitCode, 0) << result.reason;
    EXPECT_EQ(result.frames, 6u);
    EXPECT_EQ(result.reason, "reached frame:6 at frame 6");
    ASSERT_EQ(result.screenshots.size(), 1u);
    // A relative screenshot path is taken from the run folder, and the player makes the shots
    // folder itself, as nothing here creates it.
    EXPECT_EQ(result.screenshots[0], temp / "run/shots/two.png");
    const engine::RgbaImage shot = engine::ReadPng(result.screenshots[0]);
    EXPECT_EQ(shot.width, 1080);
    EXPECT_EQ(shot.height, 1920);
    // Beside it, what it shows: the button, 400 x 160 in the middle of the screen.
    const engine::DrawRecord record = engine::DrawRecord::FromJson(
        nlohmann::json::parse(test_support::ReadFile(temp / "run/shots/two.json")));
    EXPECT_EQ(record.screenWidth, 1080);
    EXPECT_EQ(record.screenHeight, 1920);
    // The canvas has no Image of its own, so the button is the only element drawn.
    ASSERT_EQ(record.elements.size(), 1u);
    EXPECT_EQ(record.elements[0].path, "Canvas/Go");
    // The screen has the scaler's reference resolution, so scene units equal pixels: x is (1080 -
    // 400) / 2 = 340 and y is (1920 - 160) / 2 = 880.
    EXPECT_EQ(record.elements[0].rect, (engine::Rect{340, 880, 400, 160}));
    // Nothing else is left there: no temporary file.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(temp / "run/shots")) {
        names.push_back(entry.path().filename().string());
    }
    // Directory iteration has no specified order, so the names are sorted before they are
    // compared.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"two.json", "two.png"}));
}

// The scene first occurs in frame 1, so the screenshot at +2 falls in frame 3 and the end at +4 in
// frame 5, before which the picture is already taken.
TEST_F(PlayerTest, AMomentAfterASceneOrAnEventComesThatManyFramesAfterItFirstOccurs) {
    const player::PlayerResult result =
        Play({"--until", "scene:Launch+4", "--screenshot", "later.png@scene:Launch+2"});
    ASSERT_EQ(result.exitCode, 0) << result.reason;
    // The first scene is the active one from the first frame on.
    EXPECT_EQ(result.frames, 5u);
    EXPECT_EQ(result.reason, "reached scene:Launch+4 at frame 5");
    // The output line gives the full path of the picture but repeats the moment as it was typed,
    // not as a frame number.
    EXPECT_NE(
        out.str().find("screenshot " + (temp / "run/later.png").string() + " at scene:Launch+2"),
        std::string::npos)
        << out.str();
}

// The SDK facade in the first scene raises "LOG_Enable" on the SDK bus as it reads the app
// settings, in the first frame.
TEST(PlayerSdkBusTest, AMomentMayBeAnEventOfTheSdkBus) {
    // The facade's settings load sets the process-wide ad-unit choice and log switches.
    const sdk_test::SdkSwitchesGuard switches;
    test_support::TempDir temp;
    nlohmann::json scene = nlohmann::json::parse(kLaunchScene);
    // Added as a second root beside the canvas. The nested braces again give an array with one
    // object, here the component list.
    scene["roots"].push_back({{"name", "SDKMgr"}, {"components", {{{"type", "SDKMgr"}}}}});
    temp.Write("source/res/Launch.json", scene.dump());
    temp.Write("source/package/appconfig.json", R"({"LogEnable": true})");
    temp.Write(
        "source/content.json",
        nlohmann::json{
            {"version", "1.0.0"},
            {"res", {{{"file", "Launch.json"}, {"source", "res/Launch.json"}}}},
            {"package", {{{"file", "appconfig.json"}, {"source", "package/appconfig.json"}}}}}
            .dump());
    fs::copy_file(test_support::ContentSource() / "frameworksettings.json",
                  temp / "source/frameworksettings.json");
    const content_builder::BuildOutput built =
        content_builder::Build(temp / "source", temp / "built", test_support::TestSigningKey());
    std::ostringstream out;
    // The time limit turns an event that is not raised into a failed run with a reason, where the
    // test would otherwise wait on it.
    const player::PlayerResult result = player::RunPlayer(
        PlayerOptions::Parse({"--package", built.package.string(), "--data",
                              (temp / "data").string(), "--run-folder", (temp / "run").string(),
                              "--plain", "--fps", "0", "--time-limit", "10", "--until",
                              "event:LOG_Enable+2"}),
        out);
    ASSERT_EQ(result.exitCode, 0) << result.reason;
    // The event comes in frame 1, and two frames later is frame 3.
    EXPECT_EQ(result.reason, "reached event:LOG_Enable+2 at frame 3");
}

// A failed run is reported through the result, with exit code 1 and a reason, and not by an
// exception. The cases hold only a part of the reason, so details such as the time after "within"
// are free to vary.
TEST_F(PlayerTest, FailuresEndTheRunWithTheirReason) {
    struct Case {
        std::vector<std::string> arguments;
        std::string reason;
    };
    // The cases fail at different points: at the time limit, at a tap whose target is not in the
    // scene, and at a first scene the package does not hold.
    const Case cases[] = {
        {{"--until", "event:Never", "--time-limit", "0.2"}, "did not reach event:Never within"},
        {{"--until", "frame:5", "--tap", "Missing@frame:2"}, "Missing"},
        {{"--first-scene", "Elsewhere"}, "has no first scene res/Elsewhere.json"},
    };
    for (const Case& c : cases) {
        const player::PlayerResult result = Play(c.arguments);
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_NE(result.reason.find(c.reason), std::string::npos) << result.reason;
    }
}

TEST(PlayerOptionsTest, BadCommandLinesAreRefusedNamingTheArgument) {
    // Apart from the empty list, each entry breaks a command line in one place, such as --data
    // with no value or a plus with no number after it, so that a refusal can be traced to one
    // rule.
    const std::vector<std::vector<std::string>> bad{
        {},
        {"--package", "a.apk"},
        {"--package", "a.apk", "--data", "d", "--until", "soon"},
        {"--package", "a.apk", "--data", "d", "--until", "frame:x"},
        {"--package", "a.apk", "--data", "d", "--tap", "Go"},
        {"--package", "a.apk", "--data", "d", "--focus", "maybe@frame:3"},
        {"--package", "a.apk", "--data", "d", "--server", "http://127.0.0.1:1"},
        {"--package", "a.apk", "--data", "d", "--server", "http://h/", "--server-folder", "f"},
        {"--package", "a.apk", "--data", "d", "--fps", "-1"},
        {"--package", "a.apk", "--data", "d", "--frobnicate"},
        {"--package", "a.apk", "--data"},
        {"--package", "a.apk", "--data", "d", "--until", "scene:+3"},
        {"--package", "a.apk", "--data", "d", "--until", "event:Go+"},
        {"--package", "a.apk", "--data", "d", "--until", "event:Go+x"},
        // The picture would take its own record's place.
        {"--package", "a.apk", "--data", "d", "--screenshot", "shot.json@frame:2"},
    };
    for (const auto& arguments : bad) {
        EXPECT_THROW(PlayerOptions::Parse(arguments), player::OptionsError)
            << ::testing::PrintToString(arguments);
    }
    // Parsing only reads the text: this succeeds although the test creates neither the package nor
    // the data folder.
    const PlayerOptions options = PlayerOptions::Parse(
        {"--package", "a.apk", "--data", "run/d", "--until", "scene:world", "--back", "@frame:3"});
    EXPECT_EQ(options.until.Text(), "scene:world");
    // Without --run-folder the run folder is placed beside the data folder, so run/d leads to
    // run/player-run.
    EXPECT_EQ(options.runFolder, fs::path("run/player-run"));
    ASSERT_EQ(options.actions.size(), 1u);
    // Going back has no target, so nothing stands before the @ in its argument.
    EXPECT_EQ(options.actions[0].when.frame, 3u);

    // The offset is split off at the last plus, which lets a name contain one itself: event:A+B+2
    // is the name A+B with an offset of 2.
    for (const auto& [text, name, after] :
         std::vector<std::tuple<std::string, std::string, std::uint64_t>>{
             {"scene:world+30", "world", 30}, {"event:Go+0", "Go", 0}, {"event:A+B+2", "A+B", 2}}) {
        const player::Moment moment = player::Moment::Parse(text);
        EXPECT_EQ(moment.name, name) << text;
        EXPECT_EQ(moment.after, after) << text;
    }
    EXPECT_EQ(player::Moment::Parse("scene:world+30").Text(), "scene:world+30");
    // An offset of zero is left out when the moment is written back as text.
    EXPECT_EQ(player::Moment::Parse("event:Go+0").Text(), "event:Go");
}

TEST(LaunchProgressTest, TheBarShowsStagePercentAndMegabytes) {
    player::LaunchProgress progress{"downloading", 45, 1229, 2765};
    // The bar fills what the text leaves of the width: 60 - 31 = 29 cells, of which 45 percent is
    // 13.05, so 13 are filled. Sizes are given in units of 1024 to the megabyte: 1229 / 1024 is
    // 1.2 and 2765 / 1024 is 2.7.
    EXPECT_EQ(progress.Bar(60), "downloading [#############................]  45%  1.2/2.7 MB");
    progress = {"unpacking", 100, 0, 0};
    // With a total of zero the megabytes are left out, and the bar gets 40 - 17 = 23 cells.
    const std::string full = progress.Bar(40);
    EXPECT_EQ(full, "unpacking [#######################] 100%");
}

}  // namespace
