// The start-up update against a content server that fails on purpose: error statuses, refused
// and reset connections, short and altered bodies, a range ignored on resume. Stalls are the web
// request's own guard (real time, not the engine's stepped clock): its unit tests cover them.

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "framework/startup/DownloadMgr.h"
#include "framework/startup/VersionFile.h"
#include "platform/content.h"
#include "platform/http.h"
#include "platform/verify.h"
#include "support/loopback_server.h"
#include "support/temp_dir.h"
#include "support/update_scenario.h"

namespace {

namespace fs = std::filesystem;
using engine::RequestErrorKind;
using test_support::LoopbackServer;
using test_support::ReadFile;
using test_support::ScenarioLaunch;
using test_support::UpdateScenario;

enum class Fault {
    NotFound,
    ServerError,
    Reset,        // the connection drops halfway through the declared body
    Truncate,     // a whole response of the first half of the body
    Alter,        // one byte of the body changed
    IgnoreRange,  // the whole file as a 200, whatever range was asked
};

// Serves a scenario's server folder under "/Android/StreamingAssets/", failing on purpose: each
// request of a file takes the next fault scripted for it, and without one the file is served
// faithfully, from the start of a "bytes=N-" range when one is asked.
class FaultyServer {
  public:
    explicit FaultyServer(fs::path root) : root_(std::move(root)) { Start(0); }

    // The body a faulty response carries instead of bytes.
    static std::string Body(Fault fault, std::string bytes) {
        if (fault == Fault::Truncate || fault == Fault::Reset) {
            bytes.resize(bytes.size() / 2);
        } else if (fault == Fault::Alter) {
            bytes[bytes.size() / 2] ^= 0x5a;
        }
        return bytes;
    }

    // file is relative to the served folder, as a version file names it.
    void Script(const std::string& file, std::vector<Fault> faults) {
        std::lock_guard lock(mutex_);
        scripts_[file].insert(scripts_[file].end(), faults.begin(), faults.end());
    }
    // The Range header of every request of file, in order ("" without one).
    std::vector<std::string> RangesOf(const std::string& file) {
        std::lock_guard lock(mutex_);
        return ranges_[file];
    }
    std::size_t RequestsOf(const std::string& file) { return RangesOf(file).size(); }

    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }
    // Connections are refused until Restart.
    void Stop() { http_.reset(); }
    void Restart() { ASSERT_TRUE(Start(port_)); }

  private:
    static constexpr std::string_view kFolder = "/Android/StreamingAssets/";

    bool Start(int port) {
        http_ = std::make_unique<LoopbackServer>();
        http_->server().Get(".*",
                            [this](const httplib::Request& request, httplib::Response& response) {
                                Handle(request, response);
                            });
        if (!http_->Start(port)) {
            return false;
        }
        port_ = http_->port();
        return true;
    }

    void Handle(const httplib::Request& request, httplib::Response& response) {
        std::string file =
            request.path.starts_with(kFolder) ? request.path.substr(kFolder.size()) : std::string();
        file.erase(0, file.find_first_not_of('/'));
        const std::string range = request.get_header_value("Range");
        // Ranges are answered here, not by the server library.
        const_cast<httplib::Request&>(request).ranges.clear();
        std::optional<Fault> fault;
        {
            std::lock_guard lock(mutex_);
            ranges_[file].push_back(range);
            if (auto& script = scripts_[file]; !script.empty()) {
                fault = script.front();
                script.pop_front();
            }
        }
        const fs::path path = root_ / kFolder.substr(1) / file;
        if (!engine::IsSafeEntryName(file) || !fs::is_regular_file(path) ||
            fault == Fault::NotFound) {
            response.status = 404;
            return;
        }
        if (fault == Fault::ServerError) {
            response.status = 500;
            return;
        }
        const std::string whole = ReadFile(path);
        std::size_t start = 0;
        if (range.starts_with("bytes=") && range.ends_with("-") && fault != Fault::IgnoreRange) {
            start = std::stoull(range.substr(6, range.size() - 7));
            if (start >= whole.size()) {
                response.status = 416;
                return;
            }
            response.status = 206;
            response.set_header("Content-Range", "bytes " + std::to_string(start) + "-" +
                                                     std::to_string(whole.size() - 1) + "/" +
                                                     std::to_string(whole.size()));
        }
        auto body = std::make_shared<const std::string>(whole.substr(start));
        if (fault == Fault::Reset) {
            // The declared length, but the connection drops after half of it.
            const std::size_t cut = Body(Fault::Reset, *body).size();
            response.set_content_provider(
                body->size(), "application/octet-stream",
                [body, cut](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                    if (offset >= cut) {
                        return false;
                    }
                    sink.write(body->data() + offset, std::min(length, cut - offset));
                    return true;
                });
            return;
        }
        response.set_content(fault ? Body(*fault, *body) : *body, "application/octet-stream");
    }

    fs::path root_;
    std::mutex mutex_;
    std::map<std::string, std::deque<Fault>> scripts_;
    std::map<std::string, std::vector<std::string>> ranges_;
    std::unique_ptr<LoopbackServer> http_;
    int port_ = 0;
};

std::string KindInLog(RequestErrorKind kind) {
    return std::string("(") + engine::RequestErrorKindName(kind) + ")";
}

std::string FailureLine(const std::string& file) {
    return "Download of " + file + " failed ";
}

// An app package of 1.0.0 on a device with an empty data folder, and the faulty server.
class UpdateFaults : public ::testing::Test {
  protected:
    UpdateFaults() {
        package = scenario.Build("1.0.0");
        scenario.Install(*package);
    }

    // Serves 1.0.1, in which changed differ from the package: a first launch downloads them.
    void PublishUpdate(const std::vector<std::string>& changed) {
        for (const std::string& file : changed) {
            scenario.Change(file);
        }
        scenario.Publish(scenario.Build("1.0.1"));
    }

    void ExpectServerContent() {
        EXPECT_EQ(scenario.LocalVersionFile(), scenario.ServerVersionFile());
        EXPECT_EQ(scenario.FilesUnlikeServer(), std::vector<std::string>{});
    }

    static constexpr const char* kSmall = UpdateScenario::kFirstText;
    static constexpr const char* kLarge = UpdateScenario::kLarge;

    UpdateScenario scenario;
    std::optional<content_builder::BuildOutput> package;
    FaultyServer server{scenario.ServerRoot()};
};

TEST_F(UpdateFaults, AFailedDownloadIsLoggedWithItsCauseAndTriedAgainUntilStored) {
    PublishUpdate({kSmall, UpdateScenario::kPageC});
    const std::string bytes = ReadFile(scenario.ServerFile(kSmall));
    const std::string digest = engine::Md5Hex(bytes);
    const std::string unpacked = ReadFile(test_support::ServerFile(*package, kSmall));
    struct Case {
        Fault fault;
        std::string cause;
    };
    const std::string mismatch = "digest mismatch";
    const std::vector<Case> cases = {
        {Fault::NotFound, KindInLog(RequestErrorKind::HttpStatus)},
        {Fault::ServerError, KindInLog(RequestErrorKind::HttpStatus)},
        {Fault::Reset, KindInLog(RequestErrorKind::Transport)},
        {Fault::Truncate, mismatch},
        {Fault::Alter, mismatch},
    };
    for (const Case& failing : cases) {
        SCOPED_TRACE(failing.cause + " " + std::to_string(static_cast<int>(failing.fault)));
        fs::remove_all(scenario.DataFolder());
        fs::create_directories(scenario.DataFolder());
        const std::size_t before = server.RequestsOf(kSmall);
        server.Script(kSmall, {failing.fault});
        const std::string wrong = FaultyServer::Body(failing.fault, bytes);

        ScenarioLaunch launch(scenario, server.Url());
        // At every frame the final name holds the unpacked bytes or the server's, nothing else.
        bool strayBytesStored = false;
        ASSERT_TRUE(launch.StepUntil([&] {
            const fs::path stored = scenario.DataFile(kSmall);
            if (fs::exists(stored)) {
                const std::string held = ReadFile(stored);
                strayBytesStored = strayBytesStored || (held != bytes && held != unpacked);
            }
            return launch.initComplete > 0;
        }));
        EXPECT_FALSE(strayBytesStored);
        EXPECT_TRUE(launch.log.Contains(FailureLine(kSmall) + failing.cause));
        if (failing.cause == mismatch) {
            EXPECT_TRUE(launch.log.Contains("The bytes of " + std::string(kSmall)));
            EXPECT_TRUE(launch.log.Contains(" have the digest " + engine::Md5Hex(wrong) +
                                            ", not the version file's " + digest));
        }
        EXPECT_EQ(server.RequestsOf(kSmall) - before, 2u);
        EXPECT_EQ(launch.itemLoadComplete, 2);
        ExpectServerContent();
    }
}

TEST_F(UpdateFaults, RetriesWaitLongerAfterEachFailure) {
    PublishUpdate({kSmall});
    server.Script(kSmall,
                  {Fault::ServerError, Fault::ServerError, Fault::ServerError, Fault::ServerError});
    ScenarioLaunch launch(scenario, server.Url(), 0.25);
    std::vector<double> failedAt;
    ASSERT_TRUE(launch.StepUntil([&] {
        if (launch.log.Count(FailureLine(kSmall)) > failedAt.size()) {
            failedAt.push_back(launch.Now());
        }
        return launch.initComplete > 0;
    }));
    ASSERT_EQ(failedAt.size(), 4u);
    const std::vector<double> waits = {1, 2, 4, 8};
    for (std::size_t i = 0; i < waits.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(launch.log.Count("; trying again in " +
                                   std::to_string(static_cast<int>(waits[i])) + " s"),
                  1u);
        if (i > 0) {
            EXPECT_GE(failedAt[i] - failedAt[i - 1], waits[i - 1]);
        }
    }
    ExpectServerContent();
}

TEST_F(UpdateFaults, ARefusedVersionRequestLeavesTheLocalContentInUse) {
    PublishUpdate({kSmall});
    server.Stop();
    ScenarioLaunch launch(scenario, server.Url());
    ASSERT_TRUE(launch.Run());
    EXPECT_TRUE(launch.log.Contains("没有加载到 远端版本文件"));
    EXPECT_EQ(launch.initComplete, 1);
    EXPECT_EQ(scenario.LocalVersionFile(), package->versionFile);
}

TEST_F(UpdateFaults, DownloadsRefusedMidUpdateGoOnOnceTheServerIsBack) {
    PublishUpdate({kSmall, UpdateScenario::kPageC});
    ScenarioLaunch launch(scenario, server.Url());
    // The plan is made: the workers ask for their first files in a later frame.
    ASSERT_TRUE(launch.StepUntil([&] { return launch.startDownload.has_value(); }));
    server.Stop();
    ASSERT_TRUE(launch.StepUntil(
        [&] { return launch.log.Contains(" failed " + KindInLog(RequestErrorKind::Transport)); }));
    server.Restart();
    ASSERT_TRUE(launch.Run());
    EXPECT_EQ(launch.initComplete, 1);
    ExpectServerContent();
}

// The server's files change under the update: three misses of one entry's digest make the planner
// ask for the version file again, and the launch ends on the version published meanwhile.
TEST_F(UpdateFaults, RepeatedDigestMissesMakeANewPlanFromTheServersVersionFile) {
    PublishUpdate({kSmall});
    server.Script(kSmall, {Fault::Alter, Fault::Alter, Fault::Alter});
    scenario.Change(kSmall);
    const content_builder::BuildOutput republished = scenario.Build("1.0.2");
    ScenarioLaunch launch(scenario, server.Url());
    bool published = false;
    ASSERT_TRUE(launch.StepUntil([&] {
        if (!published && launch.log.Contains(std::string(kSmall) + " missed its digest 3 times")) {
            scenario.Publish(republished);
            published = true;
        }
        return launch.initComplete > 0;
    }));
    EXPECT_TRUE(published);
    EXPECT_EQ(server.RequestsOf(std::string(VersionFile::kFileName)), 2u);
    EXPECT_EQ(scenario.LocalVersionFile(), republished.versionFile);
    ExpectServerContent();
}

// The large file's transfer drops halfway; the next try asks for the rest, and whatever the
// server answers, the whole file is checked against its digest before it is stored.
TEST_F(UpdateFaults, AnInterruptedLargeFileContinuesAndIsStillVerified) {
    PublishUpdate({kLarge});
    struct Case {
        const char* what;
        std::vector<Fault> faults;
        // Whether each request asked for a range.
        std::vector<bool> ranged;
    };
    const std::vector<Case> cases = {
        {"range honoured", {Fault::Reset}, {false, true}},
        {"range ignored", {Fault::Reset, Fault::IgnoreRange}, {false, true}},
        // The rest is wrong: the kept bytes go too, and the file comes whole.
        {"rest altered", {Fault::Reset, Fault::Alter}, {false, true, false}},
    };
    for (const Case& resume : cases) {
        SCOPED_TRACE(resume.what);
        fs::remove_all(scenario.DataFolder());
        fs::create_directories(scenario.DataFolder());
        const std::size_t before = server.RequestsOf(kLarge);
        server.Script(kLarge, resume.faults);

        ScenarioLaunch launch(scenario, server.Url());
        ASSERT_TRUE(launch.Run());
        EXPECT_TRUE(
            launch.log.Contains(FailureLine(kLarge) + KindInLog(RequestErrorKind::Transport)));
        const std::vector<std::string> ranges = server.RangesOf(kLarge);
        ASSERT_EQ(ranges.size() - before, resume.ranged.size());
        for (std::size_t i = 0; i < resume.ranged.size(); ++i) {
            EXPECT_EQ(!ranges[before + i].empty(), resume.ranged[i]) << ranges[before + i];
        }
        // The rest from past the start: the first try's bytes were kept.
        EXPECT_NE(ranges[before + 1], "bytes=0-");
        ExpectServerContent();
    }
}

}  // namespace
