#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <numbers>

#include "platform/engine.h"
#include "platform/log.h"
#include "platform/media.h"
#include "platform/template.h"
#include "support/scratch_folder.h"

namespace {

using engine::AudioClip;
using engine::AudioError;
using engine::AudioMixer;
using engine::AudioSource;

constexpr int kRate = AudioMixer::kOutputRate;

// A clip of seconds at rate whose every sample is value.
std::unique_ptr<AudioClip> Constant(const std::string& name, double seconds, float value,
                                    int rate = kRate) {
    return std::make_unique<AudioClip>(
        name, 1, rate, std::vector<float>(static_cast<std::size_t>(seconds * rate), value));
}

// Writes a sine of frames at rate to path with libsndfile, in format.
void WriteSine(const std::filesystem::path& path, int format, int channels, int rate,
               sf_count_t frames) {
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
    std::vector<float> samples(static_cast<std::size_t>(frames * channels));
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const double t = static_cast<double>(i / static_cast<std::size_t>(channels)) / rate;
        samples[i] = static_cast<float>(0.5 * std::sin(2 * std::numbers::pi * 440 * t));
    }
    EXPECT_EQ(sf_writef_float(file, samples.data(), frames), frames);
    sf_close(file);
}

std::string ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A recorded WAV file read back: frame count and the left channel.
struct Recording {
    SF_INFO info{};
    std::vector<float> left;
};

Recording ReadRecording(const std::filesystem::path& path) {
    Recording recording;
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &recording.info);
    EXPECT_NE(file, nullptr) << sf_strerror(nullptr);
    if (file == nullptr) {
        return recording;
    }
    std::vector<float> stereo(static_cast<std::size_t>(recording.info.frames * 2));
    sf_readf_float(file, stereo.data(), recording.info.frames);
    sf_close(file);
    for (std::size_t i = 0; i < stereo.size(); i += 2) {
        recording.left.push_back(stereo[i]);
    }
    return recording;
}

// The largest distance of samples [begin, end) from value.
float MaxDistance(const std::vector<float>& samples, std::size_t begin, std::size_t end,
                  float value) {
    float distance = 0;
    for (std::size_t i = begin; i < end; ++i) {
        distance = std::max(distance, std::abs(samples[i] - value));
    }
    return distance;
}

constexpr float kPcm16Step = 1.0f / 32768;

class AudioTest : public ::testing::Test {
  protected:
    engine::Ref<AudioSource> Source(const std::string& name = "speaker") {
        return engine::GameObject::Create(name)->AddComponent<AudioSource>();
    }
    void Steps(int count, double seconds) {
        for (int i = 0; i < count; ++i) {
            engine.Step(seconds);
        }
    }
    engine::Engine engine;
    std::filesystem::path folder = test_support::ScratchFolder();
};

TEST_F(AudioTest, DecodesSoundFilesFromBytesAndFromFiles) {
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
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const auto path = folder / c.file;
        WriteSine(path, c.format, c.channels, c.rate, c.frames);
        const auto fromBytes = AudioClip::Decode("tone", ReadBytes(path));
        const auto fromFile = AudioClip::Load(path);
        for (const AudioClip* clip : {fromBytes.get(), fromFile.get()}) {
            EXPECT_EQ(clip->channels(), c.channels);
            EXPECT_EQ(clip->frequency(), c.rate);
            EXPECT_EQ(clip->samples(), static_cast<std::size_t>(c.frames));
            EXPECT_DOUBLE_EQ(clip->length(), static_cast<double>(c.frames) / c.rate);
            EXPECT_EQ(clip->data().size(), static_cast<std::size_t>(c.frames * c.channels));
        }
        EXPECT_EQ(fromBytes->name(), "tone");
        EXPECT_EQ(fromFile->name(), path.stem().string());
        // A quarter period into the 440 Hz sine is its peak, 0.5 (lossy formats come close).
        const auto peak = static_cast<std::size_t>(c.rate / 440 / 4) * c.channels;
        EXPECT_NEAR(fromFile->data()[peak], 0.5f, 0.05f);
    }
}

TEST_F(AudioTest, BytesThatAreNotASoundAreAClearError) {
    WriteSine(folder / "ok.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 8000, 800);
    const std::string wav = ReadBytes(folder / "ok.wav");
    const std::string cases[] = {"", "plain text, not a sound", wav.substr(0, 20)};
    for (const std::string& bytes : cases) {
        SCOPED_TRACE(bytes.size());
        try {
            AudioClip::Decode("broken", bytes);
            ADD_FAILURE() << "decoded";
        } catch (const AudioError& error) {
            EXPECT_THAT(error.what(),
                        ::testing::StartsWith("Sound clip \"broken\" cannot be decoded: "));
            EXPECT_GT(std::string(error.what()).size(),
                      std::string("Sound clip \"broken\" cannot be decoded: ").size());
        }
    }
    EXPECT_THROW(AudioClip::Load(folder / "missing.wav"), AudioError);
    EXPECT_THROW(AudioClip("silent", 0, kRate, {}), AudioError);
}

TEST_F(AudioTest, ClipsEndAfterTheirLengthLoopsWrapAndPauseHolds) {
    const auto second = Constant("second", 1.0, 0.5f);
    auto once = Source("once");
    auto looping = Source("looping");
    auto paused = Source("paused");
    for (const auto& source : {once, looping, paused}) {
        source->clip = second.get();
        source->Play();
    }
    looping->loop = true;
    EXPECT_TRUE(once->isPlaying());

    Steps(2, 0.25);
    paused->Pause();
    EXPECT_FALSE(paused->isPlaying());
    EXPECT_TRUE(paused->isPaused());
    Steps(1, 0.25);
    EXPECT_TRUE(once->isPlaying());
    EXPECT_DOUBLE_EQ(once->time(), 0.75);
    Steps(1, 0.25);
    EXPECT_FALSE(once->isPlaying());
    EXPECT_DOUBLE_EQ(once->time(), 0);
    EXPECT_TRUE(looping->isPlaying());
    Steps(1, 0.25);
    EXPECT_DOUBLE_EQ(looping->time(), 0.25);

    Steps(8, 0.25);
    EXPECT_DOUBLE_EQ(paused->time(), 0.5);
    paused->Play();  // resumes where it was
    EXPECT_TRUE(paused->isPlaying());
    Steps(1, 0.25);
    EXPECT_DOUBLE_EQ(paused->time(), 0.75);
    paused->Play();  // a playing source restarts
    Steps(1, 0.25);
    EXPECT_DOUBLE_EQ(paused->time(), 0.25);
    // Another clip stops the one that played; a paused source given one starts it afresh.
    const auto other = Constant("other", 1.0, 0.25f);
    once->Play();
    once->clip = other.get();
    EXPECT_FALSE(once->isPlaying());
    paused->Pause();
    paused->clip = other.get();
    paused->Play();
    EXPECT_TRUE(paused->isPlaying());
    EXPECT_DOUBLE_EQ(paused->time(), 0);

    // Sound follows unscaled time, and a source switched off stops.
    engine.SetTimeScale(0);
    EXPECT_DOUBLE_EQ(looping->time(), 0.75);
    Steps(1, 0.25);
    EXPECT_DOUBLE_EQ(looping->time(), 0);  // wrapped at 4 s
    looping->SetEnabled(false);
    EXPECT_FALSE(looping->isPlaying());
    engine::ScopedLogCapture log;
    looping->Play();
    looping->PlayOneShot(second.get());
    EXPECT_FALSE(looping->isPlaying());
    EXPECT_EQ(log.Count("Can not play a disabled audio source \"looping\""), 2u);
}

TEST_F(AudioTest, OneShotsOverlapAndEachEndsAfterItsLength) {
    const auto half = Constant("half", 0.5, 0.5f);
    auto source = Source();
    source->PlayOneShot(half.get());
    engine.Step(0.25);
    source->PlayOneShot(half.get(), 0.5f);
    EXPECT_EQ(source->oneShotCount(), 2u);
    engine.Step(0.25);
    EXPECT_EQ(source->oneShotCount(), 1u);
    EXPECT_TRUE(source->isPlaying());
    source->Pause();
    Steps(4, 0.25);
    EXPECT_EQ(source->oneShotCount(), 1u);
    source->UnPause();
    engine.Step(0.25);
    EXPECT_FALSE(source->isPlaying());
    EXPECT_EQ(source->oneShotCount(), 0u);

    source->PlayOneShot(half.get());
    source->Stop();
    EXPECT_FALSE(source->isPlaying());
    // A clip that is unloaded while it sounds ends.
    auto gone = Constant("gone", 1.0, 0.5f);
    source->PlayOneShot(gone.get());
    gone->Release();
    engine.Step(0.25);
    EXPECT_FALSE(source->isPlaying());
}

TEST_F(AudioTest, RecordsTheMixToAWavFileThatAppearsWhenComplete) {
    const auto path = folder / "mix.wav";
    // Half a second at half the output rate: resampled to 22050 output frames.
    const auto low = Constant("low", 0.5, 0.5f, kRate / 2);
    const auto stereo = std::make_unique<AudioClip>("stereo", 2, kRate,
                                                    std::vector<float>{0.2f, -0.2f, 0.2f, -0.2f});
    auto source = Source();
    source->volume = 0.5f;
    auto quiet = Source("quiet");
    quiet->mute = true;
    quiet->clip = low.get();
    quiet->Play();

    AudioMixer& mixer = AudioMixer::current();
    mixer.StartRecording(path);
    EXPECT_THROW(mixer.StartRecording(folder / "other.wav"), AudioError);
    EXPECT_TRUE(mixer.recording());
    engine.Step(0.25);
    source->clip = low.get();
    source->Play();
    source->PlayOneShot(stereo.get(), 2.0f);
    Steps(3, 0.25);
    EXPECT_FALSE(std::filesystem::exists(path));
    mixer.StopRecording();
    EXPECT_FALSE(mixer.recording());
    EXPECT_EQ(std::filesystem::directory_iterator(folder)->path(), path);  // no temporary left

    const Recording recording = ReadRecording(path);
    EXPECT_EQ(recording.info.samplerate, kRate);
    EXPECT_EQ(recording.info.channels, 2);
    ASSERT_EQ(recording.info.frames, kRate);  // four quarter-second frames
    const std::size_t start = kRate / 4;
    const std::size_t end = start + kRate / 2;
    EXPECT_EQ(MaxDistance(recording.left, 0, start, 0), 0);  // before anything played
    // The one-shot's two frames at volume 0.5 * 2, over the clip at 0.5.
    EXPECT_NEAR(recording.left[start], 0.45f, kPcm16Step);
    EXPECT_NEAR(recording.left[start + 1], 0.45f, kPcm16Step);
    EXPECT_LE(MaxDistance(recording.left, start + 2, end, 0.25f), kPcm16Step);
    EXPECT_EQ(MaxDistance(recording.left, end, recording.left.size(), 0), 0);
}

TEST_F(AudioTest, ARecordingThatCannotBeWrittenChangesNothing) {
    AudioMixer& mixer = AudioMixer::current();
    EXPECT_THROW(mixer.StartRecording(folder / "no" / "folder" / "mix.wav"), AudioError);
    EXPECT_FALSE(mixer.recording());
    EXPECT_THROW(mixer.StopRecording(), AudioError);

    // The destination turns out to be a folder: the temporary file goes, the folder stays.
    const auto path = folder / "taken";
    mixer.StartRecording(path);
    std::filesystem::create_directories(path / "inside");
    engine.Step(0.1);
    EXPECT_THROW(mixer.StopRecording(), AudioError);
    EXPECT_TRUE(std::filesystem::is_directory(path / "inside"));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder),
                            std::filesystem::directory_iterator()),
              1);
}

TEST_F(AudioTest, TemplatesCarryAudioSourcesThatPlayOnCreation) {
    engine::RegisterMediaTypes();
    const auto tone = Constant("tone", 1.0, 0.5f);
    const auto prefab = engine::Template::Parse("speaker", R"({
        "name": "speaker",
        "components": [{"type": "AudioSource", "fields": {"clip": {"asset": "tone"}, "loop": true,
                        "volume": 0.25, "mute": true, "playOnAwake": true}}]})",
                                                [&](std::string_view name) -> engine::Asset* {
                                                    return name == "tone" ? tone.get() : nullptr;
                                                });
    auto source = engine::Instantiate(*prefab)->GetComponent<AudioSource>();
    ASSERT_TRUE(source);
    EXPECT_EQ(source->clip.get(), tone.get());
    EXPECT_TRUE(source->loop);
    EXPECT_FLOAT_EQ(source->volume, 0.25f);
    EXPECT_TRUE(source->mute);
    EXPECT_TRUE(source->isPlaying());
}

}  // namespace
