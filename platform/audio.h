#pragma once
// Audio: decoded clips, audio sources on scene objects, and the mixer that advances every source
// with the frame clock and can record what it mixes to a WAV file.
//
// A source plays one current clip (looping or not) and any number of one-shot clips over it,
// each with a volume factor. A non-looping clip or a one-shot stops once its length has passed.
// Playback follows unscaled time, so a time scale of 0 does not hold sounds back.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

#include "platform/audio/audio_clip.h"
#include "platform/scene.h"

namespace engine {

class AudioSource final : public Behaviour {
  public:
    // Serialised fields ("clip", "loop", "playOnAwake", "volume").
    // Giving a playing source another clip stops the one that played; Play starts the new one.
    Ref<AudioClip> clip;
    bool loop = false;
    bool playOnAwake = true;
    float volume = 1.0f;

    // Plays the clip from the start; a paused source resumes where it was instead (unless its
    // clip was changed meanwhile). A source that is switched off logs a warning and stays silent,
    // for one-shots too.
    void Play();
    // Stops the clip and every one-shot.
    void Stop();
    // Holds the clip and every one-shot where they are.
    void Pause();
    void UnPause();
    // Plays clip once over whatever plays, at volume * volumeScale.
    void PlayOneShot(const Ref<AudioClip>& oneShot, float volumeScale = 1.0f);

    // The clip or a one-shot is sounding (not paused, not stopped).
    bool isPlaying() const;
    bool isPaused() const { return paused_; }
    // Seconds into the current clip.
    double time() const { return MainSounding() ? mainPosition_ : 0.0; }
    std::size_t oneShotCount() const { return oneShots_.size(); }

  protected:
    void Awake() override;
    void OnDisable() override;
    void OnDestroy() override;

  private:
    friend class AudioMixer;
    struct Voice {
        Ref<AudioClip> clip;
        double position = 0;
        float scale = 1;
    };
    // Moves playback on by seconds, adding what sounds into out (stereo, rate frames/second)
    // when out is given.
    void Advance(double seconds, std::vector<float>* out, int rate, std::size_t frames);

    // The clip is still the one the main voice started with.
    bool MainSounding() const;

    bool mainPlaying_ = false;
    Ref<AudioClip> mainClip_;
    double mainPosition_ = 0;
    bool paused_ = false;
    std::vector<Voice> oneShots_;
};

// The engine's mixer. Sources join it when created; every frame it moves them on by the frame's
// unscaled time.
class AudioMixer {
  public:
    static constexpr int kOutputRate = 44100;

    // Starts keeping the mixed output: stereo at the fixed rate kOutputRate, clips of other rates
    // resampled to their nearest sample.
    static void StartRecording();
    // Writes what was mixed since StartRecording to a 16-bit stereo WAV file, replacing path in
    // one step, and stops recording. Throws std::runtime_error when the file cannot be written.
    static void StopRecording(const std::filesystem::path& path);
    static bool recording();
    // Stereo samples mixed so far in this recording.
    static const std::vector<float>& recorded();

  private:
    friend class AudioSource;
    static void Join(AudioSource& source);
    static void Leave(AudioSource& source);
    static void Advance(double seconds);
};

}  // namespace engine
