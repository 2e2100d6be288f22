#include <gtest/gtest.h>
#include <sndfile.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <iterator>
#include <stdexcept>
#include <thread>

#include "platform/engine.h"
#include "platform/log.h"
#include "platform/media.h"
#include "platform/template.h"
#include "support/scratch_folder.h"

namespace {

using engine::VideoPlayer;

const std::filesystem::path kVideo =
    std::filesystem::path(RF_SOURCE_DIR) / "tests/fixtures/video/two_seconds.mp4";

std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// What a player reported, and where and when.
struct Reports {
    int prepared = 0;
    int loopPoints = 0;
    std::vector<std::string> errors;
    std::thread::id thread;
    std::uint64_t frame = 0;
};

class VideoTest : public ::testing::Test {
  protected:
    engine::Ref<VideoPlayer> Player(Reports& reports) {
        auto player = engine::GameObject::Create("video")->AddComponent<VideoPlayer>();
        player->prepareCompleted.AddListener([&reports, this](VideoPlayer&) {
            ++reports.prepared;
            reports.thread = std::this_thread::get_id();
            reports.frame = engine.clock().frameCount;
        });
        player->loopPointReached.AddListener([&reports](VideoPlayer&) { ++reports.loopPoints; });
        player->errorReceived.AddListener([&reports](VideoPlayer&, const std::string& message) {
            reports.errors.push_back(message);
        });
        return player;
    }
    // Runs frames until done says so; the probe runs on a worker thread, so give it real time.
    bool StepUntil(const std::function<bool()>& done) {
        for (int i = 0; i < 2000 && !done(); ++i) {
            engine.Step(0);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    }
    void Steps(int count, double seconds) {
        for (int i = 0; i < count; ++i) {
            engine.Step(seconds);
        }
    }
    engine::Engine engine;
    engine::ScopedLogCapture log;
    std::filesystem::path folder = test_support::ScratchFolder();
};

TEST_F(VideoTest, ProbesTheLengthAndReportsPreparedOnTheMainThreadInALaterFrame) {
    struct Case {
        const char* label;
        std::function<void(VideoPlayer&)> source;
    };
    const Case cases[] = {
        {"path", [](VideoPlayer& player) { player.url = kVideo.string(); }},
        {"file address", [](VideoPlayer& player) { player.url = "file://" + kVideo.string(); }},
        {"bytes", [](VideoPlayer& player) { player.SetSourceBytes(ReadBytes(kVideo)); }},
        {"package address",
         [](VideoPlayer& player) {
             player.url = "jar:file:///app.apk!/assets/Video/startani.mp4";
             player.SetAddressReader([](const std::string& address) {
                 if (address != "jar:file:///app.apk!/assets/Video/startani.mp4") {
                     throw std::runtime_error("no entry");
                 }
                 return ReadBytes(kVideo);
             });
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Reports reports;
        auto player = Player(reports);
        c.source(*player);
        const std::uint64_t frame = engine.clock().frameCount;
        player->Prepare();
        player->Prepare();  // already preparing: one probe, one report
        EXPECT_FALSE(player->isPrepared());
        ASSERT_TRUE(StepUntil([&] { return reports.prepared > 0; }));
        Steps(2, 0);
        EXPECT_EQ(reports.prepared, 1);
        EXPECT_EQ(reports.thread, std::this_thread::get_id());
        EXPECT_GT(reports.frame, frame);
        EXPECT_TRUE(player->isPrepared());
        EXPECT_FALSE(player->isPlaying());
        EXPECT_NEAR(player->length(), 2.0, 1e-6);
        EXPECT_EQ(player->width(), 64);
        EXPECT_EQ(player->height(), 48);
        EXPECT_TRUE(reports.errors.empty());
        engine::DestroyImmediate(player->gameObject());
    }
}

TEST_F(VideoTest, PlaysOnceItIsPreparedAndReportsTheEndOfTheVideo) {
    Reports once;
    Reports looping;
    auto player = Player(once);
    auto loop = Player(looping);
    loop->isLooping = true;
    for (const auto& each : {player, loop}) {
        each->url = kVideo.string();
        each->Play();
    }
    ASSERT_TRUE(StepUntil([&] { return once.prepared > 0 && looping.prepared > 0; }));
    EXPECT_TRUE(player->isPlaying());
    engine.SetTimeScale(0);  // video follows unscaled time
    Steps(7, 0.25);
    EXPECT_DOUBLE_EQ(player->time(), 1.75);
    EXPECT_EQ(once.loopPoints, 0);
    Steps(1, 0.25);
    EXPECT_EQ(once.loopPoints, 1);
    EXPECT_FALSE(player->isPlaying());
    EXPECT_TRUE(loop->isPlaying());
    Steps(4, 0.25);
    EXPECT_EQ(once.loopPoints, 1);
    EXPECT_EQ(looping.loopPoints, 1);
    EXPECT_DOUBLE_EQ(loop->time(), 1.0);

    loop->Pause();
    Steps(4, 0.25);
    EXPECT_DOUBLE_EQ(loop->time(), 1.0);
    loop->Stop();
    EXPECT_DOUBLE_EQ(loop->time(), 0);
    loop->Play();  // still prepared: plays at once
    EXPECT_TRUE(loop->isPlaying());
}

TEST_F(VideoTest, ASourceThatIsNotAVideoReportsAnError) {
    {
        std::ofstream(folder / "notes.mp4") << "just some text";
        SF_INFO info{0, 8000, 1, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 0, 0};
        SNDFILE* sound = sf_open((folder / "tone.wav").c_str(), SFM_WRITE, &info);
        ASSERT_NE(sound, nullptr);
        const std::vector<float> silence(800, 0.0f);
        sf_writef_float(sound, silence.data(), 800);
        sf_close(sound);
    }
    struct Case {
        const char* label;
        std::function<void(VideoPlayer&)> source;
        const char* says;
    };
    const Case cases[] = {
        {"text", [&](VideoPlayer& p) { p.url = (folder / "notes.mp4").string(); }, "not a video"},
        {"sound only", [&](VideoPlayer& p) { p.url = (folder / "tone.wav").string(); },
         "no video stream"},
        {"missing", [&](VideoPlayer& p) { p.url = (folder / "gone.mp4").string(); },
         "cannot be opened"},
        {"bytes",
         [](VideoPlayer& p) {
             p.SetSourceBytes({1, 2, 3, 4});
         },
         "not a video"},
        {"no reader", [](VideoPlayer& p) { p.url = "jar:file:///app.apk!/assets/v.mp4"; },
         "no reader serves its address"},
        {"reader fails",
         [](VideoPlayer& p) {
             p.url = "jar:file:///app.apk!/assets/v.mp4";
             p.SetAddressReader([](const std::string&) -> std::vector<std::uint8_t> {
                 throw std::runtime_error("no entry");
             });
         },
         "no entry"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Reports reports;
        auto player = Player(reports);
        c.source(*player);
        player->Play();
        ASSERT_TRUE(StepUntil([&] { return !reports.errors.empty(); }));
        EXPECT_NE(reports.errors.front().find(c.says), std::string::npos) << reports.errors.front();
        EXPECT_FALSE(player->isPrepared());
        EXPECT_FALSE(player->isPlaying());
        EXPECT_EQ(reports.prepared, 0);
        EXPECT_TRUE(log.Contains(reports.errors.front()));
        engine::DestroyImmediate(player->gameObject());
    }
}

TEST_F(VideoTest, ANewSourceReplacesAProbeStillRunning) {
    Reports reports;
    auto player = Player(reports);
    player->url = (std::filesystem::path(RF_SOURCE_DIR) / "README.md").string();
    player->Prepare();
    player->url = kVideo.string();
    player->Prepare();
    ASSERT_TRUE(StepUntil([&] { return reports.prepared > 0; }));
    EXPECT_TRUE(reports.errors.empty());
    EXPECT_NEAR(player->length(), 2.0, 1e-6);

    // Destroyed while probing: the result finds nobody.
    Reports orphan;
    auto doomed = Player(orphan);
    doomed->url = kVideo.string();
    doomed->Prepare();
    engine::DestroyImmediate(doomed->gameObject());
    Steps(3, 0);
    EXPECT_EQ(orphan.prepared, 0);
}

TEST_F(VideoTest, TemplatesCarryVideoPlayers) {
    engine::RegisterMediaTypes();
    const auto prefab = engine::Template::Parse("VideoPlay", R"({
        "name": "VideoPlay",
        "components": [{"type": "VideoPlayer", "fields": {"url": ")" +
                                                                 kVideo.string() + R"(",
                        "playOnAwake": true, "isLooping": true}}]})");
    auto player = engine::Instantiate(*prefab)->GetComponent<VideoPlayer>();
    ASSERT_TRUE(player);
    EXPECT_TRUE(player->isLooping);
    ASSERT_TRUE(StepUntil([&] { return player->isPrepared(); }));
    EXPECT_TRUE(player->isPlaying());
}

}  // namespace
