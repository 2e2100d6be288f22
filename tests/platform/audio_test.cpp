#include <gtest/gtest.h>

#include "platform/audio.h"
#include "platform/engine.h"
#include "platform/template.h"
#include "support/temp_dir.h"

namespace {

using engine::AudioClip;
using engine::AudioMixer;
using engine::AudioSource;

// A clip of seconds at rate whose every sample is value.
std::unique_ptr<AudioClip> Constant(const std::string& name, double seconds, float value,
                                    int rate = 1000) {
    return std::make_unique<AudioClip>(
        name, 1, rate, std::vector<float>(static_cast<std::size_t>(seconds * rate), value));
}

class AudioTest : public ::testing::Test {
  protected:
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
    EXPECT_TRUE(source->isPlaying());
    EXPECT_NEAR(source->time(), 0.2, 1e-9);
    engine.Step(0.1);
    EXPECT_FALSE(source->isPlaying());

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
    EXPECT_TRUE(source->isPlaying());
    EXPECT_EQ(source->oneShotCount(), 2u);
    engine.Step(0.2);
    source->Pause();
    EXPECT_FALSE(source->isPlaying());
    engine.Step(1.0);
    source->Play();  // resumes
    EXPECT_TRUE(source->isPlaying());
    engine.Step(0.1);
    EXPECT_FALSE(source->isPlaying());
    EXPECT_EQ(source->oneShotCount(), 0u);

    source->PlayOneShot(quarter.get());
    source->Stop();
    EXPECT_FALSE(source->isPlaying());
}

TEST_F(AudioTest, PlayOnAwakeStartsASourceBuiltFromATemplate) {
    engine::Template prefab("speaker", nlohmann::json::parse(R"({"name": "speaker",
        "components": [{"type": "AudioSource", "fields": {"clip": {"asset": "quarter"},
                                                          "loop": true}}]})"),
                            [this](std::string_view) -> engine::Asset* { return quarter.get(); });
    auto source = engine::Instantiate(prefab)->GetComponent<AudioSource>();
    EXPECT_TRUE(source->isPlaying());
    EXPECT_TRUE(source->loop);
    source->gameObject().SetActive(false);
    EXPECT_FALSE(source->isPlaying());
}

TEST_F(AudioTest, TheMixerRecordsWhatPlaysToAWavFile) {
    test_support::TempDir temp;
    AudioMixer::StartRecording();
    auto source = Source();
    source->clip = quarter.get();
    source->volume = 0.5f;
    source->Play();
    for (int i = 0; i < 5; ++i) {
        engine.Step(0.1);
    }
    const auto& mixed = AudioMixer::recorded();
    ASSERT_EQ(mixed.size(), 2u * 22050);
    EXPECT_FLOAT_EQ(mixed[0], 0.25f);  // clip 0.5 at volume 0.5, both channels
    EXPECT_FLOAT_EQ(mixed[1], 0.25f);
    EXPECT_FLOAT_EQ(mixed[2 * 11000], 0.25f);
    EXPECT_FLOAT_EQ(mixed[2 * 11100], 0.0f);  // past 0.25 s: silence

    AudioMixer::StopRecording(temp / "out.wav");
    auto decoded = AudioClip::Decode("out", test_support::ReadFile(temp / "out.wav"));
    EXPECT_EQ(decoded->channels(), 2);
    EXPECT_EQ(decoded->frequency(), AudioMixer::kOutputRate);
    EXPECT_EQ(decoded->samples(), 22050u);
    EXPECT_NEAR(decoded->data()[0], 0.25f, 1e-4);
    EXPECT_THROW(AudioMixer::StopRecording(temp / "no/folder/out.wav"), std::runtime_error);
}

}  // namespace
