#pragma once
// Audio: decoded clips, audio sources on scene objects, and the mixer that advances every source
// with the frame clock and can record what it mixes to a WAV file.
//
// A source plays one current clip (looping or not) and any number of one-shot clips over it,
// each with a volume factor. A non-looping clip or a one-shot stops once its length has passed; a
// looping clip wraps. Playback follows unscaled time, so a time scale of 0 does not hold sounds
// back. The mixer moves every source on at the start of each frame by that frame's time, so a
// sound started during a frame is first heard over the next frame's time.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

#include "platform/audio/audio_clip.h"
#include "platform/engine.h"
#include "platform/scene.h"

namespace engine {

class AudioSource final : public Behaviour {
  public:
    // Serialised fields ("clip", "loop", "playOnAwake", "volume", "mute").
    // Giving a playing source another clip stops the one that played; Play starts the new one.
    Ref<AudioClip> clip;
    bool loop = false;
    // Plays the clip when the source is created (when its Awake runs).
    bool playOnAwake = true;
    // 0..1; values outside are clamped when mixed.
    float volume = 1.0f;
    bool mute = false;

    // Plays the clip from the start; a paused source resumes where it was instead (unless its
    // clip was changed meanwhile). One-shots already sounding go on.
    void Play();
    // Stops the clip and every one-shot.
    void Stop();
    // Holds the clip and every one-shot where they are, until Play or UnPause.
    void Pause();
    void UnPause();
    // Plays oneShot once over whatever plays, at volume * volumeScale.
    void PlayOneShot(const Ref<AudioClip>& oneShot, float volumeScale = 1.0f);

    // The clip or a one-shot is sounding (not paused, not stopped).
    bool isPlaying() const;
    bool isPaused() const { return paused_; }
    // Seconds into the current clip; 0 when it is not playing.
    double time() const;
    std::size_t oneShotCount() const { return oneShots_.size(); }

  protected:
    void Awake() override;
    void OnDisable() override;

  private:
    friend class AudioMixer;
    // One clip sounding: where it started in the clip, and output frames played since then.
    struct Voice {
        Ref<AudioClip> clip;
        float scale = 1;
        double startFrame = 0;
        std::int64_t playedFrames = 0;
    };
    // Moves playback on by frames at outputRate; adds what sounds into stereo (interleaved, at
    // least 2 * frames samples) when given.
    void Advance(std::int64_t frames, int outputRate, float* stereo);
    // The main voice plays the source's current clip.
    bool MainSounding() const;

    bool mainPlaying_ = false;
    bool paused_ = false;
    Voice main_;
    std::vector<Voice> oneShots_;
};

// The current engine's mixer: one per engine, on a surviving object "AudioMixer" made on first
// use. Sources join it when created. The output is stereo at kOutputRate; clips of other rates are
// resampled (linear interpolation); a mono clip sounds on both sides, of more channels the first
// two are left and right.
class AudioMixer final : public Behaviour {
  public:
    static constexpr int kOutputRate = 44100;

    AudioMixer();
    ~AudioMixer() override;
    static AudioMixer& current();

    // Starts writing the mix, from the next frame on, to a 16-bit stereo WAV file that appears
    // under path only when StopRecording completes it (until then it grows under a temporary name
    // beside path). Throws AudioError when the file cannot be created or a recording is running;
    // nothing changes then.
    void StartRecording(const std::filesystem::path& path);
    // Completes the file and renames it into place. Throws AudioError when that fails; the
    // temporary file is removed and path is left as it was.
    void StopRecording();
    bool recording() const { return recorder_ != nullptr; }
    // Output frames mixed so far (recorded or not).
    std::int64_t mixedFrames() const { return mixedFrames_; }

  protected:
    void Awake() override;
    void OnDestroy() override;

  private:
    friend class AudioSource;
    class Recorder;
    void Join(AudioSource& source);
    void MixFrame(double seconds);

    std::vector<Ref<AudioSource>> sources_;
    std::unique_ptr<Recorder> recorder_;
    std::vector<float> buffer_;
    double mixedSeconds_ = 0;
    std::int64_t mixedFrames_ = 0;
    Engine::HookId hook_ = 0;
};

}  // namespace engine
