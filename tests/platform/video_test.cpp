/*
 * Runs VideoPlayer on real files by stepping an Engine. Prepare or Play starts a probe of the url,
 * and its outcome reaches the callbacks in a later step as a prepared or an error report, so the
 * tests step until a report arrives before they look at the result. Playback time is the sum of
 * the seconds stepped, which lets positions be computed in advance. The callbacks write to a
 * Reports object that the test owns.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

extern "C" {
#include <libavformat/avformat.h>
}

#include <cstring>
#include <functional>
#include <thread>

#include "platform/content/zip_writer.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/media.h"
#include "platform/template.h"
#include "support/step_until.h"
#include "support/temp_dir.h"
#include "support/test_paths.h"

namespace {

using engine::VideoPlayer;

// 19 frames at 10 per second, 32x32.
const std::filesystem::path kVideo =
    test_paths::SourceDir() / "tests/fixtures/content/package/Video/startani.mp4";
constexpr double kVideoLength = 1.9;

// What a player reported, and where and when.
struct Reports {
    int prepared = 0;
    int loopPoints = 0;
    std::vector<std::string> errors;
    // Set together with frame on a prepared report, to show where it ran and that it came later
    // than the call.
    std::thread::id thread;
    std::uint64_t frame = 0;
};

class VideoTest : public ::testing::Test {
  protected:
    // Sets the url but starts nothing; the caller calls Prepare or Play. The callbacks keep a
    // reference to reports, so it has to outlive the player's last report.
    engine::Ref<VideoPlayer> Player(Reports& reports, const std::string& url) {
        auto player = engine::GameObject::Create("video")->AddComponent<VideoPlayer>();
        player->url = url;
        player->AddPrepareCompleted([&reports, this](VideoPlayer&) {
            ++reports.prepared;
            reports.thread = std::this_thread::get_id();
            reports.frame = engine.clock().frameCount;
        });
        player->AddLoopPointReached([&reports](VideoPlayer&) { ++reports.loopPoints; });
        player->AddErrorReceived([&reports](VideoPlayer&, const std::string& message) {
            reports.errors.push_back(message);
        });
        return player;
    }
    bool StepUntil(const std::function<bool()>& done) {
        return test_support::StepUntil(engine, done);
    }
    // A step of 0 seconds still runs a frame, so reports can arrive while playback time stands
    // still.
    void Steps(int count, double seconds) {
        for (int i = 0; i < count; ++i) {
            engine.Step(seconds);
        }
    }
    // An app package holding the video as "assets/Video/startani.mp4".
    std::string PackageAddress() {
        engine::ZipWriter package;
        package.Add("assets/Video/startani.mp4", test_support::ReadFile(kVideo));
        package.Write(temp / "app.apk");
        // The part before "!" names the zip file, the part after it the entry inside.
        return "jar:file://" + (temp / "app.apk").string() + "!/assets/Video/startani.mp4";
    }
    engine::Engine engine;
    engine::ScopedLogCapture log;
    test_support::TempDir temp;
};

TEST_F(VideoTest, ProbesTheVideoAndReportsPreparedOnTheMainThreadInALaterFrame) {
    for (const std::string& url :
         {kVideo.string(), "file://" + kVideo.string(), PackageAddress()}) {
        SCOPED_TRACE(url);
        Reports reports;
        auto player = Player(reports, url);
        const std::uint64_t frame = engine.clock().frameCount;
        player->Prepare();
        player->Prepare();  // already preparing: one probe, one report
        // Even a probe that ends quickly is not seen before the next step.
        EXPECT_FALSE(player->isPrepared());
        ASSERT_TRUE(StepUntil([&] { return reports.prepared > 0; }));
        // Room for a second report, which would show that the second Prepare started another
        // probe.
        Steps(2, 0);
        EXPECT_EQ(reports.prepared, 1);
        EXPECT_EQ(reports.thread, std::this_thread::get_id());
        EXPECT_GT(reports.frame, frame);
        EXPECT_TRUE(player->isPrepared());
        EXPECT_FALSE(player->isPlaying());
        EXPECT_NEAR(player->length(), kVideoLength, 1e-6);
        EXPECT_EQ(player->width(), 32);
        EXPECT_EQ(player->height(), 32);
        EXPECT_TRUE(reports.errors.empty());
        engine::DestroyImmediate(player->gameObject());
    }
}

TEST_F(VideoTest, PlaysOnceItIsPreparedAndReportsTheEndOfTheVideo) {
    Reports once;
    Reports looping;
    auto player = Player(once, kVideo.string());
    auto loop = Player(looping, kVideo.string());
    loop->isLooping = true;
    player->Play();
    loop->Play();
    ASSERT_TRUE(StepUntil([&] { return once.prepared > 0 && looping.prepared > 0; }));
    EXPECT_TRUE(player->isPlaying());
    engine.SetTimeScale(0);  // video follows unscaled time
    // 7 * 0.25 is 1.75, just short of 1.9. The eighth step reaches 2.0 and with it the end: one
    // player stops, the other wraps round.
    Steps(7, 0.25);
    EXPECT_DOUBLE_EQ(player->time(), 1.75);
    EXPECT_EQ(once.loopPoints, 0);
    Steps(1, 0.25);
    EXPECT_EQ(once.loopPoints, 1);
    EXPECT_FALSE(player->isPlaying());
    EXPECT_TRUE(loop->isPlaying());
    // Now 3.0 seconds have passed. The looping player has wrapped once and stands at 3.0 - 1.9,
    // which is 1.1; its next wrap would come at 3.8.
    Steps(4, 0.25);
    EXPECT_EQ(once.loopPoints, 1);
    EXPECT_EQ(looping.loopPoints, 1);
    EXPECT_NEAR(loop->time(), 3.0 - kVideoLength, 1e-9);

    loop->Pause();
    Steps(4, 0.25);
    EXPECT_NEAR(loop->time(), 3.0 - kVideoLength, 1e-9);
    loop->Stop();
    EXPECT_DOUBLE_EQ(loop->time(), 0);
    loop->Play();  // still prepared: plays at once
    EXPECT_TRUE(loop->isPlaying());
}

// A second of silence in a container libsndfile writes.
void WriteTone(const std::filesystem::path& path, int format) {
    // 8000 samples per second on one channel; the 8000 frames written below make up the second.
    SF_INFO info{0, 8000, 1, format, 0, 0};
    SNDFILE* sound = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(sound, nullptr);
    const std::vector<float> silence(8000, 0.0f);
    sf_writef_float(sound, silence.data(), 8000);
    sf_close(sound);
}

// A Matroska file whose one video stream holds a single frame of no duration.
void WriteEmptyVideo(const std::filesystem::path& path) {
    AVFormatContext* output = nullptr;
    ASSERT_GE(avformat_alloc_output_context2(&output, nullptr, "matroska", path.c_str()), 0);
    AVStream* stream = avformat_new_stream(output, nullptr);
    ASSERT_NE(stream, nullptr);
    stream->codecpar->codec_type = AVMEDIA_TYPE_VIDEO;
    stream->codecpar->codec_id = AV_CODEC_ID_FFV1;
    stream->codecpar->width = 32;
    stream->codecpar->height = 32;
    stream->time_base = AVRational{1, 10};
    ASSERT_GE(avio_open(&output->pb, path.c_str(), AVIO_FLAG_WRITE), 0);
    // From here on the checks are EXPECT, so a failure does not leave the function before the file
    // is closed and the context freed.
    EXPECT_GE(avformat_write_header(output, nullptr), 0);
    AVPacket* frame = av_packet_alloc();
    EXPECT_GE(av_new_packet(frame, 64), 0);
    std::memset(frame->data, 0, 64);
    // The one packet starts at 0 and its duration stays 0, so the file has a video stream but no
    // length to report. The 64 zero bytes only fill the packet.
    frame->pts = frame->dts = 0;
    frame->flags |= AV_PKT_FLAG_KEY;
    EXPECT_GE(av_write_frame(output, frame), 0);
    av_packet_free(&frame);
    EXPECT_GE(av_write_trailer(output), 0);
    avio_closep(&output->pb);
    avformat_free_context(output);
}

TEST_F(VideoTest, ASourceThatIsNotAVideoReportsAnError) {
    WriteTone(temp / "tone.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    WriteTone(temp / "tone.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS);
    WriteEmptyVideo(temp / "empty.mkv");
    // A real video next to the playlists: list.mp4 names it relatively, so following the name
    // would succeed and the expected error would not come.
    std::filesystem::copy_file(kVideo, temp / "named.mp4");
    const std::string package = PackageAddress();
    // The error must start with says. A source that opens but holds no playable video is "not a
    // video", a missing file "cannot be opened", and a missing entry in an existing package
    // "cannot be read".
    const struct {
        std::string url;
        const char* says;
    } cases[] = {
        {temp.Write("notes.mp4", "just some text").string(), "not a video: "},
        {(temp / "tone.wav").string(), "not a video: "},
        {(temp / "tone.ogg").string(), "not a video: it has no video stream"},
        {(temp / "empty.mkv").string(), "not a video: it has no duration"},
        {(test_paths::SourceDir() / "tests/fixtures/content/sprites/common.png").string(),
         "not a video: "},
        // Playlists name other files, here a real video: nothing a file names is followed.
        {temp.Write("list.m3u8", "#EXTM3U\n#EXT-X-TARGETDURATION:2\n#EXTINF:1.9,\n" +
                                     kVideo.string() + "\n#EXT-X-ENDLIST\n")
             .string(),
         "not a video: "},
        {temp.Write("list.mp4", "ffconcat version 1.0\nfile 'named.mp4'\n").string(),
         "not a video: "},
        {(temp / "gone.mp4").string(), "cannot be opened: "},
        {package.substr(0, package.rfind('/')) + "/gone.mp4", "cannot be read: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        Reports reports;
        auto player = Player(reports, c.url);
        player->Play();
        ASSERT_TRUE(StepUntil([&] { return !reports.errors.empty(); }));
        EXPECT_EQ(reports.errors.front().rfind(c.says, 0), 0u) << reports.errors.front();
        EXPECT_FALSE(player->isPrepared());
        EXPECT_FALSE(player->isPlaying());
        EXPECT_EQ(reports.prepared, 0);
        EXPECT_TRUE(log.Contains("VideoPlayer cannot play " + c.url + ": " + reports.errors[0]));
        engine::DestroyImmediate(player->gameObject());
    }
}

TEST_F(VideoTest, AFifoIsRefusedWithoutBlockingTheProbe) {
    const std::filesystem::path fifo = temp / "pipe.mp4";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    Reports reports;
    auto player = Player(reports, fifo.string());
    player->Play();
    // Opening a FIFO for reading normally waits until a writer comes. The result is kept and not
    // asserted at once, because a failed ASSERT would leave the test before the release below.
    const bool reported = StepUntil([&] { return !reports.errors.empty(); });
    if (!reported) {  // a probe blocked on the FIFO: a writer that comes and goes releases it
        // With O_NONBLOCK this open fails when nobody has the FIFO open for reading, so the test
        // cannot hang here itself.
        const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0) {
            ::close(writer);
        }
    }
    ASSERT_TRUE(reported);
    EXPECT_EQ(reports.errors.front(), "cannot be opened: not a regular file");
    EXPECT_FALSE(player->isPrepared());
}

TEST_F(VideoTest, ANewSourceReplacesAProbeStillRunning) {
    Reports reports;
    auto player = Player(reports, temp.Write("notes.mp4", "just some text").string());
    player->Prepare();
    // The first source would report an error, so the empty error list below shows that its result
    // was dropped once the new url was prepared.
    player->url = kVideo.string();
    player->Prepare();
    ASSERT_TRUE(StepUntil([&] { return reports.prepared > 0; }));
    Steps(2, 0);
    EXPECT_TRUE(reports.errors.empty());
    EXPECT_NEAR(player->length(), kVideoLength, 1e-6);

    // Destroyed while probing: the result finds nobody.
    Reports orphan;
    auto doomed = Player(orphan, kVideo.string());
    doomed->Prepare();
    engine::DestroyImmediate(doomed->gameObject());
    // orphan outlives the player, so a late report would be counted here.
    Steps(3, 0);
    EXPECT_EQ(orphan.prepared, 0);
}

TEST_F(VideoTest, TemplatesCarryVideoPlayersThatPlayOnCreation) {
    // Known from load; registering again after the registry dropped them brings them back.
    engine::TypeRegistry::Instance().Unregister("VideoPlayer");
    engine::RegisterMediaTypes();
    // The raw string is split to insert the path. playOnAwake takes the place of a call to Play:
    // the instance prepares and then plays as the engine is stepped.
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
