#pragma once
// Runs the player binary on the app packages that the target sample_content built, with plain
// log lines and uncapped frames, on a test's own data folder, and collects what it printed.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "support/test_paths.h"
#include "update_kill/child_process.h"

namespace launch_test {

namespace fs = std::filesystem;

inline constexpr auto kTimeLimit = std::chrono::seconds(240);

inline fs::path SampleBuild(const std::string& version) {
    return test_paths::BinaryDir().parent_path() / "sample" / version;
}

inline fs::path SampleServer(const std::string& version) {
    return SampleBuild(version) / "server";
}

struct Launch {
    std::optional<int> exitCode;
    std::vector<std::string> lines;

    std::size_t Count(const std::string& line) const {
        return static_cast<std::size_t>(std::count(lines.begin(), lines.end(), line));
    }
    bool Has(const std::string& line) const { return Count(line) > 0; }
    std::string Text() const {
        std::string text;
        for (const std::string& line : lines) {
            text += line + "\n";
        }
        return text;
    }
};

class LaunchTest : public ::testing::Test {
  protected:
    // The app package of appVersion on the test's data folder, with these options.
    Launch Play(const std::string& appVersion, const std::string& run,
                const std::vector<std::string>& options) {
        std::vector<std::string> arguments{(test_paths::BinaryDir() / "player").string(),
                                           "--package",
                                           (SampleBuild(appVersion) / "app.apk").string(),
                                           "--data",
                                           DataFolder().string(),
                                           "--run-folder",
                                           (temp / run).string(),
                                           "--plain",
                                           "--fps",
                                           "0",
                                           "--time-limit",
                                           "120"};
        arguments.insert(arguments.end(), options.begin(), options.end());
        kill_test::ChildProcess player(arguments);
        const auto deadline = kill_test::ChildProcess::Clock::now() + kTimeLimit;
        Launch launch;
        while (const std::optional<std::string> line = player.NextLine(deadline)) {
            launch.lines.push_back(*line);
        }
        launch.exitCode = player.Wait(deadline);
        return launch;
    }

    // The first launch on a fresh data folder against the 1.0.1 server folder, to the main scene.
    Launch FirstLaunch() {
        return Play("1.0.0", "first",
                    {"--server-folder", SampleServer("1.0.1").string(), "--tap",
                     "btnPrivacyYes@frame:4", "--until", "scene:world+5"});
    }

    fs::path DataFolder() const { return temp / "data"; }
    std::string LocalVersion() const {
        const std::string text = test_support::ReadFile(DataFolder() / "VersionFile.txt");
        return text.substr(0, text.find('\n'));
    }

    test_support::TempDir temp;
};

}  // namespace launch_test
