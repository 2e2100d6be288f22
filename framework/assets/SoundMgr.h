#pragma once
// Background music on one looping channel and sound effects as one-shots on a growing set of
// effect channels, each with an on/off switch that starts from the user's stored settings.

#include <map>
#include <string>
#include <vector>

#include "framework/core/SingletonMono.h"
#include "platform/audio.h"

class SoundMgr : public SingletonMono<SoundMgr> {
  public:
    static void PlayAudio(const std::string& audioName, float volumeScale = 1.0f,
                          const std::string& suffix = "wav");
    static engine::Ref<engine::AudioSource> GetAudioSource();
    static void PlayBGM(const std::string& name, float volume, const std::string& suffix);
    static void PlayBGM();
    static void StopBGM();
    static bool IsBGMPlaying();
    static void IsPauseAllAudio(bool isPause);

    // The effects switch; writing it changes nothing that already plays.
    static bool Sound();
    static void Sound(bool value);
    // The music switch; writing true runs PlayBGM(), false StopBGM().
    static bool Music();
    static void Music(bool value);
    float BGMVolume() const;
    void BGMVolume(float value);

    bool DontDestory() const override { return true; }

    int m_AudioNum = 3;
    std::vector<engine::Ref<engine::AudioSource>> m_SoundAudioSourcePool;
    engine::Ref<engine::AudioSource> m_MusicAudioCSource;
    bool m_Music = true;
    bool m_Sound = true;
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
