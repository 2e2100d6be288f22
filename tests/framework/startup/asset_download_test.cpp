#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "framework/common/Global.h"
#include "framework/startup/AssetDownload.h"
#include "framework/startup/DownloadMgr.h"
#include "platform/device.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/verify.h"
#include "support/loopback_server.h"
#include "support/step_until.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using test_support::ReadFile;

// Three start-up files of 100, 200 and 300 KB on a server whose second file stops at its half
// until released, and an app without a signing key (the server's version file is unsigned),
// whose local content is of 1.0.0 with none of them.
class ThreeDownloads : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string version = "1.0.1\n";
        for (const auto& [name, kilobytes] : kSizes) {
            bodies[name] = test_support::PatternBytes(static_cast<std::size_t>(kilobytes) * 1024);
            version += name + " " + engine::Md5Hex(bodies[name]) + " " + std::to_string(kilobytes) +
                       " 1\n";
        }
        auto& server = http.server();
        server.Get("/Android/StreamingAssets/VersionFile.txt",
                   [version](const httplib::Request&, httplib::Response& response) {
                       response.set_content(version, "text/plain");
                   });
        server.Get(R"(/Android/StreamingAssets/+(.+))",
                   [this](const httplib::Request& request, httplib::Response& response) {
                       Serve(request.matches[1], response);
                   });
        http.Start();

        temp.Write("data/VersionFile.txt", "1.0.0\n");
        engine::DeviceProfile profile;
        profile.platform = engine::PlatformKind::Linux;
        profile.writableDataFolder = (temp / "data").string();
        profile.packageDataFolder = (temp / "package").string();
        device.emplace(profile);
        engine::GameObject::Create("Global")->AddComponent<Global>();
        DownloadMgr::Instance().Reset();
        DownloadMgr::SetDownLoadInfo("Android/StreamingAssets", http.Url("/"));
    }

    void TearDown() override {
        releaseHalf = true;
        DownloadMgr::Instance().Reset();
    }

    void Serve(const std::string& name, httplib::Response& response) {
        {
            const std::lock_guard lock(requestedMutex);
            requested.push_back(name);
        }
        const std::string& body = bodies.at(name);
        response.set_content_provider(
            body.size(), "application/octet-stream",
            [this, name, &body](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                const bool held = name == kHeld && offset >= body.size() / 2;
                while (held && !releaseHalf && !http.releaseStalls) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                }
                std::size_t most = std::min<std::size_t>(length, 16 * 1024);
                if (name == kHeld && offset < body.size() / 2) {
                    most = std::min(most, body.size() / 2 - offset);
                }
                sink.write(body.data() + offset, most);
                return true;
            });
    }

    void Launch() {
        DownloadMgr::Instance().InitStreamingAssets([this] { ++completions; }, [](std::int32_t) {},
                                                    [] {}, [](std::int32_t) {}, [] {}, [] {});
    }

    static constexpr const char* kHeld = "DownLoad/a/b/2.bytes";
    // In version-file order.
    const std::map<std::string, int> kSizes{
        {"DownLoad/a/b/1.bytes", 100}, {kHeld, 200}, {"DownLoad/a/b/3.bytes", 300}};

    test_support::TempDir temp;
    std::map<std::string, std::string> bodies;
    std::mutex requestedMutex;
    std::vector<std::string> requested;
    std::atomic<bool> releaseHalf{false};
    test_support::LoopbackServer http;
    std::optional<engine::ScopedDevice> device;
    engine::Engine frames;
    engine::ScopedLogCapture log;
    int completions = 0;
};

TEST_F(ThreeDownloads, TotalsCountQueuedAndStoredKilobytesWithTheFileInProgress) {
    Launch();
    AssetDownload& coordinator = *AssetDownload::Instance();
    ASSERT_TRUE(test_support::StepUntil(frames, [&] { return coordinator.TotalCount == 3; }));
    EXPECT_EQ(coordinator.TotalSize, 600);
    EXPECT_FALSE(coordinator.IsInDownLoad(kHeld));
    EXPECT_EQ(coordinator.GetDownProgress(kHeld), 0.0f);

    // The first file stored and the second at its half: 100 + 200 / 2.
    ASSERT_TRUE(test_support::StepUntil(frames, [&] {
        return coordinator.CurrCompleteTotalCount() == 1 &&
               coordinator.GetDownProgress(kHeld) >= 0.5f;
    }));
    frames.Step(0);
    EXPECT_EQ(coordinator.TotalCompleteSize, 200);
    EXPECT_TRUE(coordinator.IsInDownLoad(kHeld));
    EXPECT_EQ(coordinator.GetDownProgress(kHeld), 0.5f);

    releaseHalf = true;
    ASSERT_TRUE(test_support::StepUntil(frames, [&] { return completions == 1; }));
    const std::vector<std::string> lines = log.lines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "update completed"), 1);
    EXPECT_FALSE(coordinator.IsInDownLoad(kHeld));
    EXPECT_EQ(coordinator.GetDownProgress(kHeld), 0.0f);
    // One worker, in queue order; each file under the data folder by its name, folders made.
    std::vector<std::string> order;
    for (const auto& [name, size] : kSizes) {
        order.push_back(name);
        EXPECT_EQ(ReadFile(temp / ("data/" + name)), bodies.at(name)) << name;
    }
    const std::lock_guard lock(requestedMutex);
    EXPECT_EQ(requested, order);
}

}  // namespace

// The next file's request goes out while a file is stored; when the store fails, the file that
// failed is fetched again first and the next one after it.
TEST_F(ThreeDownloads, AFileThatCannotBeStoredIsFetchedAgainBeforeTheNextOne) {
    releaseHalf = true;
    const std::string first = kSizes.begin()->first;
    // A folder in the way of the first file's name.
    const fs::path blocker = temp / ("data/" + first);
    fs::create_directories(blocker / "in-the-way");
    Launch();
    const auto warned = [&] {
        const std::vector<std::string> lines = log.lines();
        return std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
            return line.starts_with("Download of " + first + " failed");
        });
    };
    ASSERT_TRUE(test_support::StepUntil(frames, warned));
    fs::remove_all(blocker);

    // Frames of 0.1 s, so that the retry's wait passes.
    ASSERT_TRUE(test_support::StepUntil(
        frames, [&] { return completions == 1; }, 0.1));
    std::vector<std::string> order;
    for (const auto& [name, size] : kSizes) {
        order.push_back(name);
        EXPECT_EQ(ReadFile(temp / ("data/" + name)), bodies.at(name)) << name;
    }
    const std::vector<std::string> lines = log.lines();
    EXPECT_FALSE(std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
        return line.find(" have the digest ") != std::string::npos;
    }));
    // The next file's early request is dropped when the store fails, but the server may still
    // see it after the retry; what counts is that each file's last request, the one stored, comes
    // in queue order.
    const std::lock_guard lock(requestedMutex);
    ASSERT_GE(std::count(requested.begin(), requested.end(), first), 2);
    EXPECT_EQ(requested.front(), first);
    std::vector<std::string> lastRequests;
    for (auto name = requested.rbegin(); name != requested.rend(); ++name) {
        if (std::find(lastRequests.begin(), lastRequests.end(), *name) == lastRequests.end()) {
            lastRequests.insert(lastRequests.begin(), *name);
        }
    }
    EXPECT_EQ(lastRequests, order);
}
