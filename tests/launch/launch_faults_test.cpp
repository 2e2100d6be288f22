// The sample game's launches against a content server that fails: one that is down, one whose
// content changes in the middle of an update, and one that asks for a newer app.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "launch/launch_fixture.h"
#include "platform/verify.h"
#include "support/loopback_server.h"

namespace {

using namespace launch_test;

constexpr const char* kVersionFolder = "Android/StreamingAssets/";

// Serves the server folder before for the first switchAfter content files asked for, and the
// folder after from then on, the version file included.
class SwitchingContentServer {
  public:
    SwitchingContentServer(fs::path before, fs::path after, int switchAfter)
        : before_(std::move(before)), after_(std::move(after)), switchAfter_(switchAfter) {
        loopback_.server().Get(
            ".*", [this](const httplib::Request& request, httplib::Response& response) {
                Serve(request, response);
            });
        loopback_.Start();
    }

    std::string Url() const { return loopback_.Url("/"); }

  private:
    void Serve(const httplib::Request& request, httplib::Response& response) {
        // Workers ask for "base//DownLoad/..."; the folder has one slash there.
        std::string relative;
        for (const char c : request.path) {
            if (c != '/' || (!relative.empty() && relative.back() != '/')) {
                relative += c;
            }
        }
        if (relative.find("..") != std::string::npos) {
            response.status = 400;
            return;
        }
        const bool content = relative.starts_with(std::string(kVersionFolder) + "DownLoad/");
        const bool switched =
            content ? contentRequests_++ >= switchAfter_ : contentRequests_ >= switchAfter_;
        const fs::path file = (switched ? after_ : before_) / relative;
        if (!fs::is_regular_file(file)) {
            response.status = 404;
            return;
        }
        response.set_content(test_support::ReadFile(file), "application/octet-stream");
    }

    fs::path before_;
    fs::path after_;
    int switchAfter_;
    std::atomic<int> contentRequests_{0};
    test_support::LoopbackServer loopback_;
};

// A version file's entries: name to digest.
std::map<std::string, std::string> Digests(const std::string& versionFile, std::string& version,
                                           bool firstPackageOnly) {
    std::istringstream lines(versionFile);
    std::getline(lines, version);
    std::map<std::string, std::string> digests;
    std::string name, digest, size, flag;
    while (lines >> name >> digest >> size >> flag) {
        if (!firstPackageOnly || flag == "1") {
            digests[name] = digest;
        }
    }
    return digests;
}

class LaunchFaultsTest : public LaunchTest {
  protected:
    // The local version file names version, lists what that version's server lists for start-up
    // with the same digests, and each listed file on disk has its listed digest.
    void ExpectConsistentContent(const std::string& version) {
        std::string local;
        const auto localDigests =
            Digests(test_support::ReadFile(DataFolder() / "VersionFile.txt"), local, false);
        EXPECT_EQ(local, version);
        std::string server;
        EXPECT_EQ(localDigests, Digests(test_support::ReadFile(SampleServer(version) /
                                                               kVersionFolder / "VersionFile.txt"),
                                        server, true));
        for (const auto& [name, digest] : localDigests) {
            EXPECT_EQ(engine::Md5HexOfFile(DataFolder() / name), digest) << name;
        }
    }

    // The first launch on a fresh data folder against the server at url, to the main scene.
    Launch FirstLaunchAgainst(const std::string& url) {
        return Play(
            "1.0.0", "first",
            {"--server", url, "--tap", "btnPrivacyYes@frame:4", "--until", "scene:world+5"});
    }
};

// How a content server can be away.
enum class Away { ClosedPort, ServerError, Silent };

void PrintTo(Away away, std::ostream* out) {
    *out << (away == Away::ClosedPort    ? "a closed port"
             : away == Away::ServerError ? "a server answering 503"
                                         : "a server that never answers");
}

class ServerAway : public LaunchFaultsTest, public ::testing::WithParamInterface<Away> {
  protected:
    // The address of a server that is away as asked.
    std::string AwayUrl(Away away) {
        if (away == Away::ClosedPort) {
            test_support::LoopbackServer gone;
            EXPECT_TRUE(gone.Start());
            return gone.Url("/");
        }
        server.server().Get(".*",
                            [this, away](const httplib::Request&, httplib::Response& response) {
                                while (away == Away::Silent && !server.releaseStalls) {
                                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                                }
                                response.status = 503;
                            });
        EXPECT_TRUE(server.Start());
        return server.Url("/");
    }

    test_support::LoopbackServer server;
};

TEST_P(ServerAway, TheGameStartsOnItsLocalContent) {
    const Launch launch = FirstLaunchAgainst(AwayUrl(GetParam()));
    ASSERT_EQ(launch.exitCode, 0) << launch.Text();
    EXPECT_TRUE(launch.Has("没有加载到 远端版本文件")) << launch.Text();
    EXPECT_FALSE(launch.Has("[player] downloading")) << launch.Text();
    for (const char* stage : {"[player] unpacking", "[player] logging in", "[player] in world"}) {
        EXPECT_TRUE(launch.Has(stage)) << stage << "\n" << launch.Text();
    }
    EXPECT_TRUE(launch.Has("[game] home shown: Sample game, content 1.0.0 / Meadow: 120 coins"))
        << launch.Text();
    ExpectConsistentContent("1.0.0");
}

INSTANTIATE_TEST_SUITE_P(Servers, ServerAway,
                         ::testing::Values(Away::ClosedPort, Away::ServerError, Away::Silent),
                         [](const ::testing::TestParamInfo<Away>& info) {
                             return std::string(info.param == Away::ClosedPort    ? "ClosedPort"
                                                : info.param == Away::ServerError ? "ServerError"
                                                                                  : "Silent");
                         });

struct ChangedServer {
    const char* switchesTo;
    // The version the update ends on, and what its home panel shows.
    const char* endsOn;
    const char* home;
    // What the next launch against the switched server does instead of downloading.
    const char* nextLaunchShows;
};

void PrintTo(const ChangedServer& change, std::ostream* out) {
    *out << "a server switching to " << change.switchesTo;
}

class ServerChangedMidUpdate : public LaunchFaultsTest,
                               public ::testing::WithParamInterface<ChangedServer> {};

TEST_P(ServerChangedMidUpdate, TheLaunchEndsOnOneVersionAndTheNextConverges) {
    const ChangedServer& change = GetParam();
    SwitchingContentServer server(SampleServer("1.0.1"), SampleServer(change.switchesTo), 2);
    const Launch first = FirstLaunchAgainst(server.Url());
    ASSERT_EQ(first.exitCode, 0) << first.Text();
    EXPECT_TRUE(first.Has("[player] downloading")) << first.Text();
    EXPECT_TRUE(first.Has(change.home)) << first.Text();
    ExpectConsistentContent(change.endsOn);

    const Launch next =
        Play("1.0.0", "next",
             {"--server", server.Url(), "--until", std::string("event:") + change.nextLaunchShows});
    ASSERT_EQ(next.exitCode, 0) << next.Text();
    EXPECT_FALSE(next.Has("[player] downloading")) << next.Text();
    ExpectConsistentContent(change.endsOn);
}

INSTANTIATE_TEST_SUITE_P(
    Servers, ServerChangedMidUpdate,
    ::testing::Values(
        // The rest of the files changed: the update plans anew against the new version file.
        ChangedServer{"1.0.2", "1.0.2",
                      "[game] home shown: Sample game, content 1.0.1 / Meadow: 175 coins",
                      "StartLoginGame"},
        // Rolled back: the files already stored are fetched again in their old form.
        ChangedServer{"1.0.0", "1.0.0",
                      "[game] home shown: Sample game, content 1.0.0 / Meadow: 120 coins",
                      "StartLoginGame"},
        // The same files under an app update's version: the update completes, the next launch
        // asks for the newer app.
        ChangedServer{"1.1.0", "1.0.1",
                      "[game] home shown: Sample game, content 1.0.1 / Meadow: 150 coins",
                      "ShowUpdateApp"}),
    [](const ::testing::TestParamInfo<ChangedServer>& info) {
        std::string name = std::string("To") + info.param.switchesTo;
        std::erase(name, '.');
        return name;
    });

TEST_F(LaunchFaultsTest, AnAppUpdateShowsTheUpdateWindowWhoseButtonOpensTheStorePage) {
    const Launch launch =
        Play("1.0.0", "app-update",
             {"--server-folder", SampleServer("1.1.0").string(), "--tap", "btnPrivacyYes@frame:4",
              "--tap", "btnOpenStore@event:ShowUpdateApp+3", "--until", "event:ShowUpdateApp+6"});
    ASSERT_EQ(launch.exitCode, 0) << launch.Text();
    EXPECT_TRUE(launch.Has("[player] app update needed")) << launch.Text();
    EXPECT_FALSE(launch.Has("[player] downloading")) << launch.Text();
    // The tap lands at the button's centre on screen, so the window is shown and on top; the
    // store app opens on the page of the app's package name.
    EXPECT_TRUE(
        launch.Has("[player] activity started: android.intent.action.VIEW "
                   "market://details?id=com.velkro.lostmere in com.android.vending"))
        << launch.Text();
}

}  // namespace
