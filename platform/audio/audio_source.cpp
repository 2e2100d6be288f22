/*
 * Holds a source's playback state and mixes its sound when the mixer calls Advance. Play copies
 * the public clip field into mainClip_, and the main voice counts as sounding only while the two
 * still match, so assigning another clip silences it without a setter. One-shots keep their own
 * clip, position and scale, and share the source's pause state and volume.
 */
#include <cmath>

#include "platform/audio.h"
#include "platform/log.h"

namespace engine {

namespace {

// Adds frames of clip from position on into the stereo tail of out. Returns false once a
// non-looping clip has run out.
void MixInto(const AudioClip& clip, double position, bool loop, float gain, std::vector<float>& out,
             int rate, std::size_t frames) {
    // Besides skipping silence, this keeps fmod from dividing by zero and samples() - 1 from
    // wrapping below zero.
    const double length = clip.length();
    if (length <= 0) {
        return;
    }
    const auto channels = static_cast<std::size_t>(clip.channels());
    const auto& data = clip.data();
    // The mixer has already grown out by this step's frames * 2 floats, so the step begins that
    // far from the end.
    float* tail = out.data() + (out.size() - frames * 2);
    for (std::size_t i = 0; i < frames; ++i) {
        double at = position + double(i) / rate;
        if (at >= length) {
            if (!loop) {
                return;
            }
            at = std::fmod(at, length);
        }
        // Truncation picks the sample at or before the wanted time: output frame 3 at 44100 Hz
        // falls at 1.5 in a 22050 Hz clip and takes sample 1. The min guards against rounding past
        // the last frame.
        auto frame = std::min(static_cast<std::size_t>(at * clip.frequency()), clip.samples() - 1);
        float left = data[frame * channels];
        float right = channels > 1 ? data[frame * channels + 1] : left;
        tail[i * 2] += left * gain;
        tail[i * 2 + 1] += right * gain;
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
    AudioMixer::Join(*this);
    if (playOnAwake && clip) {
        Play();
    }
}

void AudioSource::OnDisable() {
    Stop();
}

void AudioSource::OnDestroy() {
    AudioMixer::Leave(*this);
}

void AudioSource::Play() {
    if (paused_) {
        UnPause();
        // With the clip changed during the pause, MainSounding is false and the new clip starts
        // from 0 below; one-shots held by the pause carry on either way.
        if (MainSounding() || !clip) {
            return;  // resumed where it was
        }
    }
    if (!clip || !CanPlay(*this)) {
        return;
    }
    mainClip_ = clip;
    mainPlaying_ = true;
    mainPosition_ = 0;
}

bool AudioSource::MainSounding() const {
    return mainPlaying_ && mainClip_ && mainClip_ == clip;
}

void AudioSource::Stop() {
    mainPlaying_ = false;
    mainPosition_ = 0;
    paused_ = false;
    oneShots_.clear();
}

void AudioSource::Pause() {
    paused_ = true;
}

void AudioSource::UnPause() {
    paused_ = false;
}

void AudioSource::PlayOneShot(const Ref<AudioClip>& oneShot, float volumeScale) {
    if (oneShot && CanPlay(*this)) {
        oneShots_.push_back(Voice{oneShot, 0, volumeScale});
    }
}

bool AudioSource::isPlaying() const {
    return !paused_ && (MainSounding() || !oneShots_.empty());
}

void AudioSource::Advance(double seconds, std::vector<float>* out, int rate, std::size_t frames) {
    if (paused_) {
        return;
    }
    if (mainPlaying_) {
        if (!MainSounding()) {  // the clip was changed or unloaded
            mainPlaying_ = false;
            mainPosition_ = 0;
        } else {
            if (out != nullptr) {
                MixInto(*clip, mainPosition_, loop, volume, *out, rate, frames);
            }
            mainPosition_ += seconds;
            if (mainPosition_ >= clip->length()) {
                if (loop && clip->length() > 0) {
                    // The overshoot is kept so that loops stay in time: a 1 s clip at 0.95 s moved
                    // on by 0.1 s continues at 0.05 s.
                    mainPosition_ = std::fmod(mainPosition_, clip->length());
                } else {
                    mainPlaying_ = false;
                    mainPosition_ = 0;
                }
            }
        }
    }
    // The predicate also mixes and advances each voice, relying on erase_if calling it exactly
    // once per element. Mixing comes before the move because position marks the start of the step.
    std::erase_if(oneShots_, [&](Voice& voice) {
        if (!voice.clip) {
            return true;
        }
        if (out != nullptr) {
            MixInto(*voice.clip, voice.position, false, volume * voice.scale, *out, rate, frames);
        }
        voice.position += seconds;
        return voice.position >= voice.clip->length();
    });
}

}  // namespace engine
