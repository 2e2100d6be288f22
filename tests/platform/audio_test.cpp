/*
 * Follows sound from file to mix: decoding files and bytes into clips, refusing what is no sound
 * or declares too much, playing clips and one-shots through sources, and recording the result as a
 * WAV file. In the playback tests time passes only through engine.Step, so positions and endings
 * follow from adding up the steps. The tests own the clips and hand the sources raw pointers to
 * them.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/stat.h>

#include <cmath>
#include <numbers>

#include "platform/audio.h"
#include "platform/content/zip_archive.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/template.h"
#include "support/temp_dir.h"

namespace {

using engine::AudioClip;
using engine::AudioMixer;
using engine::AudioSource;

// A clip of seconds at rate whose every sample is value.
std::unique_ptr<AudioClip> Constant(const std::string& name, double seconds, float value,
                                    int rate = 1000) {
    // One channel; the sample count is cut to a whole number, so 0.25 s at 1000 Hz gives 250
    // samples.
    return std::make_unique<AudioClip>(
        name, 1, rate, std::vector<float>(static_cast<std::size_t>(seconds * rate), value));
}

// Writes a 440 Hz sine at half amplitude with libsndfile.
void WriteSine(const std::filesystem::path& path, int format, int channels, int rate,
               sf_count_t frames) {
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    // No handle exists after a failed open, so libsndfile is asked for its reason with a null one.
    ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
    std::vector<float> samples(static_cast<std::size_t>(frames * channels));
    for (std::size_t i = 0; i < samples.size(); ++i) {
        // The whole-number division turns a sample index into its frame, so all channels of a
        // frame get the same value: with 2 channels, samples 6 and 7 both belong to frame 3.
        const double t = static_cast<double>(i / static_cast<std::size_t>(channels)) / rate;
        samples[i] = static_cast<float>(0.5 * std::sin(2 * std::numbers::pi * 440 * t));
    }
    // Counts frames, not single samples: a stereo frame takes two floats from the buffer.
    EXPECT_EQ(sf_writef_float(file, samples.data(), frames), frames);
    // Closing completes the file, so it has to happen before the file is read back.
    sf_close(file);
}

TEST(AudioClipTest, DecodesSoundFilesFromBytesAndFromFiles) {
    test_support::TempDir temp;
    struct Case {
        const char* file;
        int format;
        int channels;
        int rate;
        sf_count_t frames;
    };
    const Case cases[] = {
        {"mono.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 22050, 11025},
        {"stereo.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 2, 44100, 44100},
        {"stereo.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 2, 48000, 24000},
        {"long.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 1, 8000, 200001},  // decoded in chunks
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const auto path = temp / c.file;
        WriteSine(path, c.format, c.channels, c.rate, c.frames);
        const auto fromBytes = AudioClip::Decode("tone", test_support::ReadFile(path));
        const auto fromFile = AudioClip::Load(path);
        for (const AudioClip* clip : {fromBytes.get(), fromFile.get()}) {
            EXPECT_EQ(clip->channels(), c.channels);
            EXPECT_EQ(clip->frequency(), c.rate);
            // The clip's samples() counts frames: stereo.ogg gives 44100, although its interleaved
            // data holds twice as many floats.
            EXPECT_EQ(clip->samples(), static_cast<std::size_t>(c.frames));
            EXPECT_DOUBLE_EQ(clip->length(), static_cast<double>(c.frames) / c.rate);
        }
        EXPECT_EQ(fromBytes->name(), "tone");
        EXPECT_EQ(fromFile->name(), path.stem().string());
        // A quarter period in, the sine is at its peak (lossy formats come close).
        const auto peak = static_cast<std::size_t>(c.rate / 440 / 4 * c.channels);
        // At 44100 Hz in stereo, 44100 / 440 is 100, a quarter of that 25, times 2 channels index
        // 50: the first channel of frame 25. At 8000 Hz the divisions round down to frame 4, where
        // the sine is at 0.49, still within the tolerance.
        EXPECT_NEAR(fromFile->data()[peak], 0.5f, 0.05f);
        // The last frame is checked as well, so a decoder that stopped early or lost its place
        // between chunks would be noticed.
        const double end = static_cast<double>(c.frames - 1) / c.rate;
        EXPECT_NEAR(fromFile->data()[static_cast<std::size_t>((c.frames - 1) * c.channels)],
                    0.5 * std::sin(2 * std::numbers::pi * 440 * end), 0.05);
    }
}

TEST(AudioClipTest, BytesThatAreNotASoundAreAnErrorNamingTheClip) {
    test_support::TempDir temp;
    WriteSine(temp / "ok.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 8000, 800);
    const std::string wav = test_support::ReadFile(temp / "ok.wav");
    // Nothing at all, bytes of no sound format, and a WAV file cut off inside its header.
    const std::string cases[] = {"", "plain text, not a sound", wav.substr(0, 20)};
    for (const std::string& bytes : cases) {
        SCOPED_TRACE(bytes.size());
        try {
            AudioClip::Decode("broken", bytes);
            ADD_FAILURE() << "decoded";
        } catch (const engine::ContentError& error) {
            // libsndfile's own reason follows the clip's name.
            EXPECT_THAT(error.what(),
                        ::testing::MatchesRegex("Sound broken cannot be decoded: .+"));
        }
    }
    EXPECT_THROW(AudioClip::Load(temp / "missing.wav"), engine::ContentError);
}

// A sound file is read only when it is a regular file: a FIFO would block the loading thread and
// a device would stream for ever.
TEST(AudioClipTest, OnlyRegularFilesAreLoaded) {
    test_support::TempDir temp;
    const auto fifo = temp / "fifo.wav";
    // Nobody opens the other end for writing, so a loader that simply opened the FIFO to read
    // would hang here.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::filesystem::create_directories(temp / "folder.wav");
    for (const std::filesystem::path& file :
         {fifo, temp / "folder.wav", std::filesystem::path("/dev/zero")}) {
        SCOPED_TRACE(file.string());
        try {
            AudioClip::Load(file);
            ADD_FAILURE() << "loaded";
        } catch (const engine::ContentError& error) {
            EXPECT_THAT(error.what(), ::testing::HasSubstr("cannot be read"));
        }
    }
}

// A FLAC file that is nothing but its 42-byte header: STREAMINFO declaring frames of 16-bit
// sound at 44.1 kHz.
std::string FlacHeader(int channels, std::uint64_t frames) {
    std::string bytes = "fLaC";
    // The length is given because the literal contains zero bytes, at which a plain C string would
    // end.
    bytes += std::string("\x80\x00\x00\x22", 4);  // last block, STREAMINFO, 34 bytes
    bytes += std::string("\x10\x00\x10\x00", 4);  // block sizes 4096
    bytes += std::string(6, '\0');                // frame sizes unknown
    // Four fields share 64 bits: the rate from bit 44, channels less one from bit 41, bits per
    // sample less one (15 for 16) from bit 36, and the frame count below. The count therefore has
    // to stay under 2^36, or it would spill into the sample size.
    const std::uint64_t packed = (std::uint64_t{44100} << 44) |
                                 (std::uint64_t(channels - 1) << 41) | (std::uint64_t{15} << 36) |
                                 frames;
    // Highest byte first, as FLAC stores its numbers big-endian.
    for (int shift = 56; shift >= 0; shift -= 8) {
        bytes.push_back(static_cast<char>(packed >> shift));
    }
    // The parts add up to the 42 bytes: 4 + 4 + 4 + 6 + 8 + 16.
    return bytes + std::string(16, '\0');  // no MD5
}

TEST(AudioClipTest, DeclaredSizesBeyondLimitsOrTheBytesAreErrorsBeforeAnyAllocation) {
    test_support::TempDir temp;
    // 200 channels, each frame backed by its bytes.
    WriteSine(temp / "wide.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 200, 8000, 16);
    // The sample limit counts all channels together: 2^26 = 67108864 frames would just fit in mono
    // but are twice the limit in stereo. Mono 2^22 is under the limit, yet about 99864 frames for
    // each of the 42 bytes, which is refused. At 2^20 it is about 24966 a byte, which passes, so
    // only decoding finds the data missing.
    const struct {
        std::string bytes;
        const char* says;
    } cases[] = {
        {FlacHeader(2, (std::uint64_t{1} << 36) - 1),
         "Sound huge declares 68719476735 frames of 2 channels, more than the 67108864 samples "
         "a sound may hold"},
        {FlacHeader(2, std::uint64_t{1} << 26),
         "Sound huge declares 67108864 frames of 2 channels, more than the 67108864 samples a "
         "sound may hold"},
        {FlacHeader(1, std::uint64_t{1} << 22),
         "Sound huge declares 4194304 frames, more than its 42 bytes can hold"},
        {test_support::ReadFile(temp / "wide.wav"),
         "Sound huge has 200 channels, more than the 8 a sound may have"},
        // Within every limit but not backed by data: decoding finds it short.
        {FlacHeader(1, std::uint64_t{1} << 20), "Sound huge is truncated: 0 of 1048576 frames"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.says);
        try {
            AudioClip::Decode("huge", c.bytes);
            ADD_FAILURE() << "decoded";
        } catch (const engine::ContentError& error) {
            // Compares the characters; EXPECT_EQ on two C strings would compare their addresses.
            EXPECT_STREQ(error.what(), c.says);
        }
    }
}

class AudioTest : public ::testing::Test {
  protected:
    // Each call makes a new object; its name "speaker" is what the disabled-source message quotes.
    engine::Ref<AudioSource> Source() {
        return engine::GameObject::Create("speaker")->AddComponent<AudioSource>();
    }
    engine::Engine engine;
    std::unique_ptr<AudioClip> quarter = Constant("quarter", 0.25, 0.5f);
};

TEST_F(AudioTest, ClipsStopOnceTheirLengthHasPassedUnlessLooping) {
    auto source = Source();
    source->clip = quarter.get();
    source->Play();
    engine.Step(0.1);
    engine.Step(0.1);
    // 0.2 s of the clip's 0.25 s have passed; the third step reaches 0.3 s and ends it.
    EXPECT_TRUE(source->isPlaying());
    EXPECT_NEAR(source->time(), 0.2, 1e-9);
    engine.Step(0.1);
    EXPECT_FALSE(source->isPlaying());

    // The clip has run out, so Play starts it again from the beginning, now looping.
    source->loop = true;
    source->Play();
    for (int i = 0; i < 10; ++i) {
        engine.Step(0.1);
    }
    EXPECT_TRUE(source->isPlaying());
    EXPECT_NEAR(source->time(), 0.0, 1e-9);  // 1.0 s is four whole loops
}

TEST_F(AudioTest, OneShotsPlayOverTheClipAndPauseHoldsEverything) {
    engine.SetTimeScale(0);  // sound follows unscaled time
    auto source = Source();
    source->PlayOneShot(quarter.get(), 0.5f);
    source->PlayOneShot(quarter.get());
    // One-shots alone make the source count as playing: it has no clip set.
    EXPECT_TRUE(source->isPlaying());
    EXPECT_EQ(source->oneShotCount(), 2u);
    engine.Step(0.2);
    source->Pause();
    EXPECT_FALSE(source->isPlaying());
    // The pause lasts four times the clip's length and uses up none of it: 0.2 s were played, 0.05
    // s remain, and the 0.1 s step after resuming finishes both one-shots.
    engine.Step(1.0);
    source->Play();  // resumes
    EXPECT_TRUE(source->isPlaying());
    engine.Step(0.1);
    EXPECT_FALSE(source->isPlaying());
    EXPECT_EQ(source->oneShotCount(), 0u);

    source->PlayOneShot(quarter.get());
    // Unlike Pause, Stop drops the one-shots instead of keeping them for the next Play.
    source->Stop();
    EXPECT_FALSE(source->isPlaying());
}

TEST_F(AudioTest, OneShotsStartedApartEachEndAfterTheirOwnLength) {
    const auto half = Constant("half", 0.5, 0.5f);
    auto source = Source();
    source->PlayOneShot(half.get());
    engine.Step(0.25);
    source->PlayOneShot(half.get(), 0.5f);
    EXPECT_EQ(source->oneShotCount(), 2u);
    engine.Step(0.25);
    // The first one-shot has reached exactly 0.5 s and is over, while the second, begun at 0.25 s,
    // lasts until 0.75 s. Steps of 0.25 add up without rounding, so the test can rely on an ending
    // that falls right on a step.
    EXPECT_EQ(source->oneShotCount(), 1u);
    EXPECT_TRUE(source->isPlaying());
    engine.Step(0.25);
    EXPECT_FALSE(source->isPlaying());

    // A clip unloaded while it sounds ends.
    auto gone = Constant("gone", 1.0, 0.5f);
    source->PlayOneShot(gone.get());
    // Only the clip is released; the AudioClip object stays alive in gone, and the source ends the
    // one-shot by the next step.
    gone->Release();
    engine.Step(0.1);
    EXPECT_FALSE(source->isPlaying());
}

TEST_F(AudioTest, AnotherClipStopsTheOldOneAndASwitchedOffSourceStaysSilent) {
    const auto other = Constant("other", 1.0, 0.25f);
    auto source = Source();
    source->clip = quarter.get();
    source->Play();
    engine.Step(0.1);
    // Assigning another clip stops and rewinds the source at once, without waiting for a step.
    source->clip = other.get();
    EXPECT_FALSE(source->isPlaying());
    EXPECT_DOUBLE_EQ(source->time(), 0);

    // Paused, then given another clip: Play starts the new clip from its start.
    source->clip = quarter.get();
    source->Play();
    engine.Step(0.1);
    source->Pause();
    source->clip = other.get();
    source->Play();
    EXPECT_TRUE(source->isPlaying());
    engine.Step(0.5);
    // Not 0.6: the 0.1 s played of the old clip is not carried over to the new one.
    EXPECT_NEAR(source->time(), 0.5, 1e-9);

    // Has to exist before the two refused calls, each of which logs the message once.
    engine::ScopedLogCapture log;
    source->SetEnabled(false);
    source->Play();
    source->PlayOneShot(quarter.get());
    EXPECT_FALSE(source->isPlaying());
    EXPECT_EQ(log.Count("Can not play a disabled audio source \"speaker\""), 2u);
}

TEST_F(AudioTest, PlayOnAwakeStartsASourceBuiltFromATemplate) {
    // The resolver ignores the name it is asked for and returns the quarter-second clip. The
    // template says nothing about starting and the test never calls Play, so the source starts by
    // default.
    engine::Template prefab("speaker", nlohmann::json::parse(R"({"name": "speaker",
        "components": [{"type": "AudioSource", "fields": {"clip": {"asset": "quarter"},
                                                          "loop": true}}]})"),
                            [this](std::string_view) -> engine::Asset* { return quarter.get(); });
    auto source = engine::Instantiate(prefab)->GetComponent<AudioSource>();
    EXPECT_TRUE(source->isPlaying());
    EXPECT_TRUE(source->loop);
    // Deactivating the object silences the source at once, even though it loops.
    source->gameObject().SetActive(false);
    EXPECT_FALSE(source->isPlaying());
}

TEST_F(AudioTest, TheMixerRecordsWhatPlaysToAWavFile) {
    test_support::TempDir temp;
    // Started before Play, so the first recorded frame is the clip's first.
    AudioMixer::StartRecording();
    auto source = Source();
    source->clip = quarter.get();
    source->volume = 0.5f;
    source->Play();
    for (int i = 0; i < 5; ++i) {
        engine.Step(0.1);
    }
    const auto& mixed = AudioMixer::recorded();
    // Five steps of 0.1 s are 0.5 s, or 22050 frames at 44100 a second, each with a left and a
    // right sample.
    ASSERT_EQ(mixed.size(), 2u * 22050);
    EXPECT_FLOAT_EQ(mixed[0], 0.25f);  // clip 0.5 at volume 0.5, both channels
    EXPECT_FLOAT_EQ(mixed[1], 0.25f);
    // The clip ends at 0.25 s, about frame 11025. Frame 11000 lies just before that and frame
    // 11100 just after; the factor 2 steps over both channels.
    EXPECT_FLOAT_EQ(mixed[2 * 11000], 0.25f);
    EXPECT_FLOAT_EQ(mixed[2 * 11100], 0.0f);  // past 0.25 s: silence

    AudioMixer::StopRecording(temp / "out.wav");
    // Reading the file back through the decoder checks that the written header matches the mix:
    // two channels, the mixer's rate and the same number of frames.
    auto decoded = AudioClip::Decode("out", test_support::ReadFile(temp / "out.wav"));
    EXPECT_EQ(decoded->channels(), 2);
    EXPECT_EQ(decoded->frequency(), AudioMixer::kOutputRate);
    EXPECT_EQ(decoded->samples(), 22050u);
    EXPECT_NEAR(decoded->data()[0], 0.25f, 1e-4);
    EXPECT_THROW(AudioMixer::StopRecording(temp / "no/folder/out.wav"), std::runtime_error);
}

}  // namespace
