// An update of 500 files run by a child process that is killed with SIGKILL again and again;
// each launch starts from what the killed one left. No file under its final name ever holds
// torn bytes, and the last launch leaves exactly the server's content and digests.
//
// RF_KILL_SEED chooses the kill moments (printed with every failure); without it the seed is
// random.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <numeric>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "framework/startup/VersionFile.h"
#include "support/temp_dir.h"
#include "support/test_paths.h"
#include "update_kill/child_process.h"
#include "update_kill/content_server.h"
#include "update_kill/data_folder_check.h"
#include "update_kill/kill_content.h"
#include "update_kill/kill_schedule.h"

namespace {

namespace fs = std::filesystem;
using kill_test::ChildProcess;
using Clock = ChildProcess::Clock;

constexpr int kKills = 50;
// Launches that end on their own besides the killed ones (after the update completed, a launch
// is killed during its start-up only, which may be over before the kill).
constexpr int kMostUnkilledLaunches = 60;
// Longer than the child's own limit, so that a launch that hangs is reported by the child.
constexpr auto kLaunchLimit = std::chrono::seconds(100);
// A partly received file at least this long is one of the large files.
constexpr std::uintmax_t kLargePartialBytes = std::uintmax_t{1} << 20;

unsigned KillSeed() {
    const char* chosen = std::getenv("RF_KILL_SEED");
    return chosen != nullptr && *chosen != '\0' ? static_cast<unsigned>(std::stoul(chosen))
                                                : std::random_device{}();
}

double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

Clock::time_point After(double seconds) {
    return Clock::now() +
           std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

std::string Joined(const std::vector<std::string>& lines) {
    return std::accumulate(
        lines.begin(), lines.end(), std::string(),
        [](std::string all, const std::string& line) { return std::move(all) + "\n  " + line; });
}

bool LargeDownloadInProgress(const fs::path& dataFolder) {
    std::error_code error;
    const fs::path partials = dataFolder / std::string(ContentStore::kPartialFolder);
    for (const auto& item : fs::directory_iterator(partials, error)) {
        if (item.is_regular_file(error) && item.file_size(error) >= kLargePartialBytes) {
            return true;
        }
    }
    return false;
}

// One device: a data folder, a package data folder and the child's log, beside each other.
class Device {
  public:
    Device(fs::path folder, const kill_test::KillContent& content, const std::string& server)
        : folder_(std::move(folder)) {
        fs::create_directories(folder_);
        arguments_ = {(test_paths::BinaryDir() / "update_child").string(),
                      dataFolder().string(),
                      content.old.package.string(),
                      (folder_ / "package").string(),
                      server,
                      (folder_ / "child.log").string()};
    }

    fs::path dataFolder() const { return folder_ / "data"; }
    const std::vector<std::string>& arguments() const { return arguments_; }
    std::string log() const { return test_support::ReadFile(folder_ / "child.log"); }

  private:
    fs::path folder_;
    std::vector<std::string> arguments_;
};

// Runs a launch to its end and measures its stages; nothing when it did not complete.
std::optional<kill_test::StageTimes> MeasureCleanLaunch(const Device& device) {
    ChildProcess child(device.arguments());
    double decompress = -1;
    double download = -1;
    while (const auto line = child.NextLine(child.startedAt() + kLaunchLimit)) {
        if (*line == "decompress") {
            decompress = SecondsSince(child.startedAt());
        } else if (*line == "download") {
            download = SecondsSince(child.startedAt());
        }
    }
    const double end = SecondsSince(child.startedAt());
    if (child.Wait(child.startedAt() + kLaunchLimit) != 0 || decompress < 0 || download < 0) {
        return std::nullopt;
    }
    return kill_test::StageTimes{decompress, download - decompress, end - download};
}

struct LaunchOutcome {
    bool killed = false;
    // The stage the launch had reported when it was killed.
    std::string stage;
    // A large file was partly received when the launch was killed.
    bool killedDuringLargeDownload = false;
    std::optional<int> exitStatus;
};

LaunchOutcome RunKilledLaunch(const Device& device, kill_test::KillSchedule& schedule,
                              bool updateCompleted) {
    ChildProcess child(device.arguments());
    const auto limit = child.startedAt() + kLaunchLimit;
    bool kill = false;
    switch (schedule.NextKind(updateCompleted)) {
        case kill_test::KillKind::AfterStart:
            kill = child.RunUntil(After(schedule.AfterStart()));
            break;
        case kill_test::KillKind::AfterStage: {
            // Each stage the launch reaches before its kill draws the kill's moment anew.
            std::optional<Clock::time_point> killAt;
            while (const auto stage = child.NextLine(killAt.value_or(limit))) {
                const double delay = schedule.AfterStage(*stage);
                if (delay < 0) {
                    killAt.reset();
                    break;
                }
                killAt = After(delay);
            }
            kill = killAt && !child.outputEnded();
            break;
        }
        case kill_test::KillKind::DuringLargeDownload:
            while (Clock::now() < limit && child.RunUntil(After(0.002))) {
                if (LargeDownloadInProgress(device.dataFolder())) {
                    kill = true;
                    break;
                }
            }
            break;
    }
    LaunchOutcome outcome;
    if (kill) {
        outcome.killed = child.Kill();
        outcome.stage = child.lastLine().empty() ? "start-up" : child.lastLine();
        outcome.killedDuringLargeDownload =
            outcome.stage == "download" && LargeDownloadInProgress(device.dataFolder());
        outcome.exitStatus = child.exitStatus();
    } else {
        outcome.exitStatus = child.Wait(limit);
    }
    return outcome;
}

// The kill's left-overs as the next launch finds them.
void ExpectNothingTorn(const fs::path& dataFolder, const fs::path& scratch,
                       const kill_test::KillContent& content) {
    const std::vector<std::string> torn = kill_test::TornFiles(dataFolder, content);
    EXPECT_TRUE(torn.empty()) << "files of neither build:" << Joined(torn);
    const auto record = kill_test::ReadLocalRecord(dataFolder, scratch);
    if (!record) {
        return;
    }
    EXPECT_TRUE(record->version == "1.0.0" || record->version == "1.0.1") << record->version;
    const std::vector<std::string> ahead =
        kill_test::RecordAheadOfBytes(dataFolder, *record, content);
    EXPECT_TRUE(ahead.empty()) << "the local record vouches for bytes that are not there:"
                               << Joined(ahead);
}

// After the last launch: the server's files and nothing else, byte for byte, and a local
// version file in the plain format that lists exactly the server's digests.
void ExpectServerContent(const fs::path& dataFolder, const kill_test::KillContent& content) {
    std::vector<std::string> wrong;
    for (const auto& [name, digest] : content.currentDigests) {
        if (test_support::ReadFile(dataFolder / name) !=
            test_support::ReadFile(content.ServerFile(name))) {
            wrong.push_back(name);
        }
    }
    EXPECT_TRUE(wrong.empty()) << "differ from the server's:" << Joined(wrong);

    std::vector<std::string> extra;
    for (const auto& item : fs::recursive_directory_iterator(dataFolder / "DownLoad")) {
        const std::string name = item.path().lexically_relative(dataFolder).generic_string();
        if (item.is_regular_file() && !content.currentDigests.contains(name)) {
            extra.push_back(name);
        }
    }
    EXPECT_TRUE(extra.empty()) << "not the server's:" << Joined(extra);
    std::vector<std::string> partials;
    std::error_code none;
    for (const auto& item : fs::recursive_directory_iterator(
             dataFolder / std::string(ContentStore::kPartialFolder), none)) {
        if (item.is_regular_file()) {
            partials.push_back(item.path().filename().string());
        }
    }
    EXPECT_TRUE(partials.empty()) << "partly received files left after the update:"
                                  << Joined(partials);

    const std::string localName(VersionFile::kFileName);
    EXPECT_FALSE(fs::exists(dataFolder / (localName + std::string(VersionRecord::kJournalSuffix))));
    const std::string local = test_support::ReadFile(dataFolder / localName);
    EXPECT_EQ(VersionFile::FirstLine(local), "1.0.1");
    EXPECT_EQ(kill_test::DigestsOf(local), content.currentDigests);
}

}  // namespace

TEST(UpdateKillTest, AnUpdateKilledAtRandomMomentsConvergesWithoutTornFiles) {
    const unsigned seed = KillSeed();
    std::cout << "kill seed " << seed << " (RF_KILL_SEED)\n";
    SCOPED_TRACE("RF_KILL_SEED=" + std::to_string(seed));

    test_support::TempDir temp;
    const kill_test::KillContent content = kill_test::BuildKillContent(temp / "content");
    kill_test::ContentServer server(content.current.serverFolder);

    const Device clean(temp / "clean", content, server.Url());
    const std::optional<kill_test::StageTimes> times = MeasureCleanLaunch(clean);
    ASSERT_TRUE(times) << "a launch on a fresh data folder did not unpack, update and complete:\n"
                       << clean.log();
    ExpectServerContent(clean.dataFolder(), content);
    std::cout << "clean launch: start-up " << times->firstStage << " s, unpack " << times->unpack
              << " s, download " << times->download << " s\n";
    server.ResetCounts();

    const Device device(temp / "killed", content, server.Url());
    kill_test::KillSchedule schedule(seed, *times, kKills);
    int kills = 0;
    int unkilled = 0;
    bool updateCompleted = false;
    int largeKills = 0;
    std::map<std::string, int> killsByStage;
    while (kills < kKills && !testing::Test::HasFailure()) {
        const LaunchOutcome outcome = RunKilledLaunch(device, schedule, updateCompleted);
        SCOPED_TRACE("after launch " + std::to_string(kills + unkilled + 1) + ", kill " +
                     std::to_string(kills + (outcome.killed ? 1 : 0)));
        if (outcome.killed) {
            ++kills;
            ++killsByStage[outcome.stage];
            largeKills += outcome.killedDuringLargeDownload ? 1 : 0;
        } else {
            ASSERT_EQ(outcome.exitStatus, 0) << device.log();
            updateCompleted = true;
            ASSERT_LE(++unkilled, kMostUnkilledLaunches);
        }
        ExpectNothingTorn(device.dataFolder(), temp / "record", content);
    }
    ASSERT_FALSE(testing::Test::HasFailure());

    ChildProcess last(device.arguments());
    ASSERT_EQ(last.Wait(last.startedAt() + kLaunchLimit), 0) << device.log();
    ExpectServerContent(device.dataFolder(), content);
    if (largeKills > 0) {
        EXPECT_GT(server.rangeRequests(), 0) << "a large file's download started over after a kill";
    }
    std::cout << kills << " kills (";
    for (const auto& [stage, count] : killsByStage) {
        std::cout << count << " after " << stage << ", ";
    }
    std::cout << "large file partly received at " << largeKills << "), " << unkilled
              << " launches ended on their own, " << server.rangeRequests() << " range requests\n";
}
