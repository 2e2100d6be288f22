#pragma once
// Background music on one looping channel and sound effects as one-shots on a growing set of
// effect channels, each with an on/off switch that starts from the user's stored settings
// ("SetModelMusic", "SetModelSound"; the switches do not write them back). Clips come from the
// bundles "Audio/" + name through AssetMgr. Main thread only.

#include <map>
#include <string>
#include <vector>

#include "framework/core/SingletonMono.h"
#include "platform/audio.h"

class SoundMgr : public SingletonMono<SoundMgr> {
  public:
    // While the effects switch is on, plays the clip once at volumeScale on a free effect
    // channel. The clip is loaded on first use and kept, a failed load too: a name without a
    // clip logs name + "路径存在错误" on every call. suffix has no effect.
    static void PlayAudio(const std::string& audioName, float volumeScale = 1.0f,
                          const std::string& suffix = "wav");
    // The first effect channel that is not playing, or a new one.
    static engine::Ref<engine::AudioSource> GetAudioSource();
    // Remembers name as the music; while the music switch is on and the channel does not hold
    // that clip already, sets the volume, loads the clip and plays it, looping. A clip that
    // cannot be loaded logs "路径存在错误" and the channel plays what it held before, if anything.
    static void PlayBGM(const std::string& name, float volume, const std::string& suffix);
    // Plays the music channel's clip (stops it while the music switch is off); with no clip yet,
    // PlayBGM(the remembered name, 1, "wav") when there is one.
    static void PlayBGM();
    static void StopBGM();
    static bool IsBGMPlaying();
    // Pauses (true) or plays again (false) the music channel while the music switch is on, and
    // every effect channel while the effects switch is on.
    static void IsPauseAllAudio(bool isPause);

    // The effects switch; writing it changes nothing that already plays.
    static bool Sound();
    static void Sound(bool value);
    // The music switch; writing true runs PlayBGM(), false StopBGM().
    static bool Music();
    static void Music(bool value);
    // The music channel's volume, 0.75 at the start.
    float BGMVolume() const;
    void BGMVolume(float value);

    bool DontDestory() const override { return true; }

    // OnAwake makes m_AudioNum - 1 effect channels; more are added when all of them play.
    int m_AudioNum = 3;
    // The effect channels, on children "Sound_" of the manager's object.
    std::vector<engine::Ref<engine::AudioSource>> m_SoundAudioSourcePool;
    // The looping music channel, on the manager's own object.
    engine::Ref<engine::AudioSource> m_MusicAudioCSource;
    bool m_Music = true;
    bool m_Sound = true;
    // The name of the last PlayBGM(name, ...).
    std::string m_CurBgmName;
    // A name whose load failed keeps an empty clip.
    std::map<std::string, engine::Ref<engine::AudioClip>> m_SoundAudioClipDic;

  protected:
    void OnAwake() override;
    void BeforOnDestroy() override {}

  private:
    static SoundMgr& Self();
    engine::Ref<engine::AudioSource> CreateSoundAudioSource();
};
