// The sample game's launch screens, read from the record the player writes beside every
// screenshot: the bar's painted width against the percentage it shows, the status line's string
// and place, and the dialogs inside the screen and centred, upright and on its side.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <ostream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/render/draw_record.h"
#include "support/temp_dir.h"
#include "support/test_paths.h"
#include "update_kill/child_process.h"

namespace {

namespace fs = std::filesystem;
using engine::DrawnElement;
using engine::DrawRecord;
using engine::Rect;

constexpr auto kTimeLimit = std::chrono::seconds(240);
// Rounding of the painted area to whole pixels.
constexpr float kPixels = 2;

fs::path SampleBuild(const std::string& version) {
    return test_paths::BinaryDir().parent_path() / "sample" / version;
}

// The localisation table's texts by id, in one language's column.
std::map<int, std::string> Texts(const std::string& column) {
    std::ifstream in(test_paths::SourceDir() / "game/datas/LocalLanguage.txt");
    std::map<int, std::string> texts;
    int id = -1;
    std::string line;
    while (std::getline(in, line)) {
        if (line.starts_with("ID=")) {
            id = std::stoi(line.substr(3));
        } else if (line.starts_with(column + "=")) {
            texts[id] = line.substr(column.size() + 1);
        }
    }
    return texts;
}

bool Inside(const Rect& inner, const Rect& outer) {
    return inner.x >= outer.x && inner.y >= outer.y && inner.max().x <= outer.max().x &&
           inner.max().y <= outer.max().y;
}

std::string Show(const Rect& rect) {
    std::ostringstream text;
    text << "(" << rect.x << ", " << rect.y << ") " << rect.width << " x " << rect.height;
    return text.str();
}

// One screenshot's record.
struct Screen {
    std::string name;
    DrawRecord record;

    Rect Bounds() const {
        return {0, 0, static_cast<float>(record.screenWidth),
                static_cast<float>(record.screenHeight)};
    }
    // The element whose path ends with suffix ("/LoadingGroup/txtTip"), if drawn.
    const DrawnElement* Find(const std::string& suffix) const {
        for (const DrawnElement& element : record.elements) {
            if (element.path.ends_with(suffix)) {
                return &element;
            }
        }
        return nullptr;
    }
    const DrawnElement& Get(const std::string& suffix) const {
        const DrawnElement* element = Find(suffix);
        if (element == nullptr) {
            throw std::runtime_error(name + " shows no " + suffix);
        }
        return *element;
    }
};

// A device the player runs on: its screen and the language of its texts.
struct Device {
    std::string name;
    int width;
    int height;
    std::string systemLanguage;
    std::string column;  // of the localisation table
};

void PrintTo(const Device& device, std::ostream* out) {
    *out << device.name;
}

class LaunchScreensTest : public ::testing::TestWithParam<Device> {
  protected:
    // The app package of appVersion against a server folder of serverVersion on the test's data
    // folder, with frames of a 60th of a second; the screenshots' records by name.
    std::map<std::string, Screen> Play(const std::string& appVersion,
                                       const std::string& serverVersion, const std::string& run,
                                       const std::vector<std::string>& options,
                                       const std::vector<std::pair<std::string, std::string>>& at) {
        const Device& device = GetParam();
        const fs::path profile =
            temp.Write("device.json", nlohmann::json{{"platform", "Android"},
                                                     {"screenWidth", device.width},
                                                     {"screenHeight", device.height},
                                                     {"systemLanguage", device.systemLanguage}}
                                          .dump());
        std::vector<std::string> arguments{(test_paths::BinaryDir() / "player").string(),
                                           "--package",
                                           (SampleBuild(appVersion) / "app.apk").string(),
                                           "--data",
                                           (temp / "data").string(),
                                           "--device",
                                           profile.string(),
                                           "--server-folder",
                                           (SampleBuild(serverVersion) / "server").string(),
                                           "--run-folder",
                                           (temp / run).string(),
                                           "--plain",
                                           "--fps",
                                           "60",
                                           "--time-limit",
                                           "120"};
        arguments.insert(arguments.end(), options.begin(), options.end());
        for (const auto& [name, moment] : at) {
            arguments.push_back("--screenshot");
            arguments.push_back(name + ".png@" + moment);
        }
        kill_test::ChildProcess player(arguments);
        const auto deadline = kill_test::ChildProcess::Clock::now() + kTimeLimit;
        std::string log;
        while (const std::optional<std::string> line = player.NextLine(deadline)) {
            log += *line + "\n";
        }
        EXPECT_EQ(player.Wait(deadline), 0) << log;
        std::map<std::string, Screen> screens;
        for (const auto& [name, moment] : at) {
            const fs::path file = temp / run / (name + ".json");
            if (!fs::exists(file)) {
                ADD_FAILURE() << "no record " << file << " at " << moment << "\n" << log;
                continue;
            }
            screens[name] = {
                name + " (" + moment + ")",
                DrawRecord::FromJson(nlohmann::json::parse(test_support::ReadFile(file)))};
        }
        return screens;
    }

    // Every visible text's characters lie inside the screen.
    static void ExpectTextsOnScreen(const Screen& screen) {
        for (const DrawnElement& element : screen.record.elements) {
            if (element.alpha > 0 && element.glyphBounds) {
                EXPECT_TRUE(Inside(*element.glyphBounds, screen.Bounds()))
                    << screen.name << ": " << element.path << " \"" << element.text << "\" at "
                    << Show(*element.glyphBounds);
            }
        }
    }

    // The painted bar against the percentage: the text truncates the shown progress, so the bar
    // lies between that percent and the next of the track's width.
    static void ExpectBarMatchesPercent(const Screen& screen) {
        const DrawnElement& track = screen.Get("/LoadingGroup/BarTrack");
        const DrawnElement& bar = screen.Get("/BarTrack/imgLoading");
        const std::string shown = screen.Get("/BarTrack/txtLoad").text;
        std::smatch match;
        ASSERT_TRUE(std::regex_match(shown, match, std::regex("([0-9]+)%"))) << screen.name;
        const float percent = std::stof(match[1]);
        EXPECT_GE(bar.rect.width, percent / 100 * track.rect.width - kPixels)
            << screen.name << ": " << shown << " of " << track.rect.width;
        EXPECT_LE(bar.rect.width, (percent + 1) / 100 * track.rect.width + kPixels)
            << screen.name << ": " << shown << " of " << track.rect.width;
        // From the track's left edge, as high as the track.
        EXPECT_NEAR(bar.rect.x, track.rect.x, 0.5f) << screen.name;
        EXPECT_NEAR(bar.rect.y, track.rect.y, 0.5f) << screen.name;
        EXPECT_NEAR(bar.rect.height, track.rect.height, 0.5f) << screen.name;
        EXPECT_TRUE(Inside(track.rect, screen.Bounds())) << screen.name << Show(track.rect);
    }

    // The status line shows text, and it and its characters lie inside the screen.
    static void ExpectStatus(const Screen& screen, const std::regex& text) {
        const DrawnElement& status = screen.Get("/LoadingGroup/txtTip");
        EXPECT_TRUE(std::regex_match(status.text, text)) << screen.name << ": " << status.text;
        EXPECT_GT(status.alpha, 0) << screen.name;
        EXPECT_TRUE(Inside(status.rect, screen.Bounds())) << screen.name << Show(status.rect);
        ASSERT_TRUE(status.glyphBounds) << screen.name;
        EXPECT_TRUE(Inside(*status.glyphBounds, status.rect))
            << screen.name << ": " << Show(*status.glyphBounds) << " in " << Show(status.rect);
    }

    // The dialog at path is drawn inside the screen, centred on it, and holds its texts (an
    // empty one: any text).
    static void ExpectCentredDialog(const Screen& screen, const std::string& path,
                                    const std::vector<std::pair<std::string, std::string>>& texts) {
        const DrawnElement& dialog = screen.Get(path);
        const Rect bounds = screen.Bounds();
        EXPECT_GT(dialog.alpha, 0) << screen.name;
        EXPECT_TRUE(Inside(dialog.rect, bounds)) << screen.name << ": " << Show(dialog.rect);
        EXPECT_NEAR(dialog.rect.center().x, bounds.center().x, 1) << screen.name;
        EXPECT_NEAR(dialog.rect.center().y, bounds.center().y, 1) << screen.name;
        for (const auto& [suffix, text] : texts) {
            const DrawnElement& label = screen.Get(path + "/" + suffix);
            if (text.empty()) {
                EXPECT_NE(label.text, "") << screen.name << ": " << suffix;
            } else {
                EXPECT_EQ(label.text, text) << screen.name << ": " << suffix;
            }
            ASSERT_TRUE(label.glyphBounds) << screen.name << ": " << suffix;
            EXPECT_TRUE(Inside(*label.glyphBounds, dialog.rect))
                << screen.name << ": " << suffix << " at " << Show(*label.glyphBounds);
        }
    }

    test_support::TempDir temp;
};

std::string Escaped(const std::string& text) {
    return std::regex_replace(text, std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)");
}

TEST_P(LaunchScreensTest, EveryStageShowsItsBarStatusAndDialogsInsideTheScreen) {
    const std::map<int, std::string> texts = Texts(GetParam().column);
    const std::map<std::string, Screen> first = Play(
        "1.0.0", "1.0.1", "first", {"--tap", "btnPrivacyYes@frame:4", "--until", "scene:world+5"},
        {{"consent", "frame:3"},
         // A frame into the stage: a fast unpack or download may be over a few frames on.
         {"unpacking", "event:EnterDecompress+1"},
         {"downloading", "event:EnterDownLoad+1"},
         {"logging-in", "event:StartLoginGame"},
         {"loading", "event:LoginComplete+12"},
         {"loaded", "event:LoginComplete+40"},
         {"main", "scene:world+2"}});
    ASSERT_EQ(first.size(), 7u);
    for (const auto& [name, screen] : first) {
        ExpectTextsOnScreen(screen);
    }

    ExpectCentredDialog(first.at("consent"), "/PrivacyPanel/Dialog",
                        {{"Title", ""},
                         {"Desc", ""},
                         {"btnPrivacy/txtPrivacy", ""},
                         {"btnTerms/txtTerms", ""},
                         {"btnPrivacyYes/txtPrivacyYes", ""}});

    ExpectStatus(first.at("unpacking"), std::regex(Escaped(texts.at(1))));
    const std::regex downloading(Escaped(texts.at(2)) + R"( [0-9]+\.[0-9]MB/[0-9]+\.[0-9]MB)");
    ExpectStatus(first.at("downloading"), downloading);
    for (const char* stage : {"unpacking", "downloading", "logging-in", "loading", "loaded"}) {
        ExpectBarMatchesPercent(first.at(stage));
        // The tip line shows one of the panel's tips.
        const std::string tip = first.at(stage).Get("/LoadingGroup/txtDesc").text;
        bool known = false;
        for (int id = 6; id <= 10; ++id) {
            known = known || tip == texts.at(id);
        }
        EXPECT_TRUE(known) << stage << ": " << tip;
    }
    // The scene load fills the bar.
    EXPECT_GT(std::stoi(first.at("loaded").Get("/BarTrack/txtLoad").text),
              std::stoi(first.at("loading").Get("/BarTrack/txtLoad").text));
    EXPECT_EQ(first.at("main").Find("/BarTrack/imgLoading"), nullptr);

    // An app update on the server: the update window over the panel.
    const std::map<std::string, Screen> old =
        Play("1.0.0", "1.1.0", "old-app", {"--until", "event:ShowUpdateApp+3"},
             {{"update-app", "event:ShowUpdateApp+2"}});
    ASSERT_EQ(old.size(), 1u);
    ExpectTextsOnScreen(old.at("update-app"));
    ExpectCentredDialog(
        old.at("update-app"), "/DownLoadPanel/UpdateWindow/Dialog",
        {{"Title", texts.at(4)}, {"Desc", texts.at(5)}, {"btnOpenStore/Text", texts.at(3)}});
}

INSTANTIATE_TEST_SUITE_P(
    Devices, LaunchScreensTest,
    ::testing::Values(Device{"PortraitEnglish", 1080, 1920, "English", "English"},
                      Device{"LandscapeTraditionalChinese", 1920, 1080, "ChineseTraditional",
                             "OldChinese"}),
    [](const ::testing::TestParamInfo<Device>& info) { return info.param.name; });

}  // namespace
