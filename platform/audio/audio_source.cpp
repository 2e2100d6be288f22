#include <algorithm>
#include <cmath>

#include "platform/audio.h"
#include "platform/log.h"

namespace engine {

namespace {

// Where a voice stands in its clip, in clip frames (fractional when the rates differ).
double PositionOf(double startFrame, std::int64_t playedFrames, double step) {
    return startFrame + static_cast<double>(playedFrames) * step;
}

// Adds frames output frames of clip, starting at startFrame and moving step clip frames per
// output frame, into stereo. Stops at the clip's end unless it loops.
void MixVoice(const AudioClip& clip, double startFrame, double step, bool loop, float gain,
              std::int64_t frames, float* stereo) {
    const auto clipFrames = static_cast<std::int64_t>(clip.samples());
    const auto channels = static_cast<std::int64_t>(clip.channels());
    const float* data = clip.data().data();
    const std::int64_t right = channels > 1 ? 1 : 0;
    for (std::int64_t i = 0; i < frames; ++i) {
        double at = PositionOf(startFrame, i, step);
        if (at >= static_cast<double>(clipFrames)) {
            if (!loop) {
                return;
            }
            at = std::fmod(at, static_cast<double>(clipFrames));
        }
        const auto first = static_cast<std::int64_t>(at);
        const auto fraction = static_cast<float>(at - static_cast<double>(first));
        const std::int64_t second = first + 1 < clipFrames ? first + 1 : (loop ? 0 : first);
        for (std::int64_t side = 0; side < 2; ++side) {
            const std::int64_t channel = side == 0 ? 0 : right;
            const float a = data[first * channels + channel];
            const float b = data[second * channels + channel];
            stereo[i * 2 + side] += gain * (a + (b - a) * fraction);
        }
    }
}

// A source on an object that is switched off (or a disabled source) stays silent.
bool CanPlay(const AudioSource& source) {
    if (source.isActiveAndEnabled()) {
        return true;
    }
    Log::Warning("Can not play a disabled audio source \"" + source.gameObject().name() + "\"");
    return false;
}

}  // namespace

void AudioSource::Awake() {
    AudioMixer::current().Join(*this);
    if (playOnAwake && clip) {
        Play();
    }
}

void AudioSource::OnDisable() {
    Stop();
}

void AudioSource::Play() {
    if (paused_) {
        UnPause();
        if (MainSounding() || !clip) {
            return;  // resumed where it was
        }
    }
    if (!clip || !CanPlay(*this)) {
        return;
    }
    main_ = Voice{clip, 1.0f, 0, 0};
    mainPlaying_ = true;
}

void AudioSource::Stop() {
    mainPlaying_ = false;
    main_ = Voice{};
    paused_ = false;
    oneShots_.clear();
}

void AudioSource::Pause() {
    if (mainPlaying_ || !oneShots_.empty()) {
        paused_ = true;
    }
}

void AudioSource::UnPause() {
    paused_ = false;
}

void AudioSource::PlayOneShot(const Ref<AudioClip>& oneShot, float volumeScale) {
    if (oneShot && CanPlay(*this)) {
        oneShots_.push_back(Voice{oneShot, volumeScale, 0, 0});
    }
}

bool AudioSource::MainSounding() const {
    return mainPlaying_ && main_.clip && main_.clip == clip;
}

bool AudioSource::isPlaying() const {
    return !paused_ && (MainSounding() || !oneShots_.empty());
}

double AudioSource::time() const {
    if (!MainSounding()) {
        return 0;
    }
    const AudioClip& playing = *main_.clip;
    const double step = static_cast<double>(playing.frequency()) / AudioMixer::kOutputRate;
    return PositionOf(main_.startFrame, main_.playedFrames, step) / playing.frequency();
}

void AudioSource::Advance(std::int64_t frames, int outputRate, float* stereo) {
    if (paused_) {
        return;
    }
    const float gain = mute ? 0.0f : std::clamp(volume, 0.0f, 1.0f);
    // Moves a voice on; false once it has ended (its clip ran out or is gone).
    auto advance = [&](Voice& voice, bool loops) {
        if (!voice.clip || voice.clip->samples() == 0) {
            return false;
        }
        const AudioClip& sound = *voice.clip;
        const double step = static_cast<double>(sound.frequency()) / outputRate;
        if (stereo != nullptr) {
            MixVoice(sound, PositionOf(voice.startFrame, voice.playedFrames, step), step, loops,
                     gain * voice.scale, frames, stereo);
        }
        voice.playedFrames += frames;
        const double at = PositionOf(voice.startFrame, voice.playedFrames, step);
        const auto end = static_cast<double>(sound.samples());
        if (at < end) {
            return true;
        }
        if (!loops) {
            return false;
        }
        // Rebase after each wrap so positions stay small and exact.
        voice.startFrame = std::fmod(at, end);
        voice.playedFrames = 0;
        return true;
    };
    if (mainPlaying_ && (!MainSounding() || !advance(main_, loop))) {
        mainPlaying_ = false;
        main_ = Voice{};
    }
    std::erase_if(oneShots_, [&](Voice& voice) { return !advance(voice, false); });
}

}  // namespace engine
