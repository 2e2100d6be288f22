// The sample game's launches end to end: the player binary runs the app packages that the target
// sample_content built, against the 1.0.1 server folder it serves itself or the 1.1.0 one served
// by nginx.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "launch/launch_fixture.h"
#include "support/nginx_server.h"

namespace {

using namespace launch_test;

// What the home panel of the module built for content 1.0.1 logs with 1.0.1's data table.
constexpr const char* kUpdatedHome =
    "[game] home shown: Sample game, content 1.0.1 / Meadow: 150 coins";

// A server version file's entries: name to "digest size first-package flag".
std::map<std::string, std::string> ServerEntries(const std::string& version) {
    std::istringstream lines(test_support::ReadFile(
        SampleBuild(version) / "server/Android/StreamingAssets/VersionFile.txt"));
    std::map<std::string, std::string> entries;
    std::string line;
    std::getline(lines, line);
    EXPECT_EQ(line, version);
    while (std::getline(lines, line)) {
        const std::size_t blank = line.find(' ');
        entries[line.substr(0, blank)] = line.substr(blank + 1);
    }
    return entries;
}

TEST(SampleContentTest, TheUpdateChangesAFewFilesAndAddsOneOnDemandAndTheAppUpdateOnlyItsVersion) {
    const auto installed = ServerEntries("1.0.0");
    const auto update = ServerEntries("1.0.1");
    std::vector<std::string> changed;
    std::vector<std::string> added;
    for (const auto& [name, entry] : update) {
        const auto before = installed.find(name);
        if (before == installed.end()) {
            added.push_back(name + " " + entry.substr(entry.rfind(' ') + 1));
        } else if (before->second != entry) {
            changed.push_back(name);
        }
    }
    EXPECT_EQ(changed, (std::vector<std::string>{
                           "DownLoad/AssetBundles/Dll/HotUpdate.dll.bytes",
                           "DownLoad/AssetBundles/Dll/HotUpdate.dll.bytes.sig",
                           "DownLoad/AssetBundles/Scenes/world.bytes",
                           "DownLoad/Datas/GameTable.txt",
                       }));
    // Not a first-package file: not fetched at start.
    EXPECT_EQ(added, std::vector<std::string>{"DownLoad/AssetBundles/Audio/click.bytes 0"});
    EXPECT_EQ(update.size(), installed.size() + 1);
    EXPECT_EQ(ServerEntries("1.1.0"), update);
}

TEST_F(LaunchTest, TheFirstLaunchUpdatesTo101AndTheSecondNeitherAsksNorFetches) {
    const Launch first = FirstLaunch();
    ASSERT_EQ(first.exitCode, 0) << first.Text();
    for (const char* stage : {"[player] unpacking", "[player] downloading", "[player] logging in",
                              "[player] in world"}) {
        EXPECT_TRUE(first.Has(stage)) << stage << "\n" << first.Text();
    }
    // The downloaded module runs, on the downloaded table.
    EXPECT_TRUE(first.Has(kUpdatedHome)) << first.Text();
    EXPECT_TRUE(first.Has("[game] music bgm playing")) << first.Text();
    // Each log line is printed once.
    EXPECT_EQ(first.Count("开始登录"), 1u) << first.Text();
    EXPECT_EQ(LocalVersion(), "1.0.1");
    // The on-demand sound is not fetched at start.
    EXPECT_FALSE(fs::exists(DataFolder() / "DownLoad/AssetBundles/Audio/click.bytes"));

    // No tap: a consent dialog would hold the launch until its time limit.
    const Launch second = Play("1.0.0", "second",
                               {"--server-folder", (SampleBuild("1.0.1") / "server").string(),
                                "--until", "scene:world+5"});
    ASSERT_EQ(second.exitCode, 0) << second.Text();
    EXPECT_FALSE(second.Has("[player] unpacking")) << second.Text();
    EXPECT_FALSE(second.Has("[player] downloading")) << second.Text();
    EXPECT_TRUE(second.Has(kUpdatedHome)) << second.Text();
    EXPECT_EQ(LocalVersion(), "1.0.1");
}

TEST_F(LaunchTest, AnAppUpdateOnTheServerShowsTheUpdateWindowAndANewerAppUnpacksAgain) {
    ASSERT_EQ(FirstLaunch().exitCode, 0);
    test_support::NginxServer nginx(temp / "nginx", SampleBuild("1.1.0") / "server");

    // The app of 1.0.0 against a server of 1.1.0: the store, not the content server, has it.
    const Launch old =
        Play("1.0.0", "old-app", {"--server", nginx.Url("/"), "--until", "event:ShowUpdateApp"});
    ASSERT_EQ(old.exitCode, 0) << old.Text();
    EXPECT_TRUE(old.Has("[player] app update needed")) << old.Text();
    EXPECT_FALSE(old.Has("[player] downloading")) << old.Text();
    EXPECT_EQ(LocalVersion(), "1.0.1");

    // The app of 1.1.0 installed over the data of 1.0.1 unpacks its own content again, which is
    // the server's.
    const Launch newer =
        Play("1.1.0", "new-app", {"--server", nginx.Url("/"), "--until", "scene:world+5"});
    ASSERT_EQ(newer.exitCode, 0) << newer.Text();
    EXPECT_TRUE(newer.Has("[player] unpacking")) << newer.Text();
    EXPECT_FALSE(newer.Has("[player] downloading")) << newer.Text();
    EXPECT_TRUE(newer.Has(kUpdatedHome)) << newer.Text();
    EXPECT_EQ(LocalVersion(), "1.1.0");
}

}  // namespace
