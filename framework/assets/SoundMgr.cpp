/*
 * Plays music on one looping channel and effects on a list of one-shot channels, loading clips
 * through AssetMgr. OnAwake reads the two switches and builds the channels, which the other
 * methods rely on. Effects go from the switch to the clip cache to a free channel. Music remembers
 * the wanted name first, so that turning the switch on later can start it.
 */
#include "framework/assets/SoundMgr.h"

#include "framework/assets/AssetMgr.h"
#include "platform/log.h"
#include "platform/settings.h"

namespace {

constexpr const char* kPathError = "路径存在错误";

// A missing setting counts as on; a stored value counts as on only when it is exactly "true".
bool StoredBoolean(const char* key) {
    return engine::Settings::GetString(key, "true") == "true";
}

bool ClipNamed(const engine::Ref<engine::AudioSource>& channel, const std::string& name) {
    return channel->clip && channel->clip->name() == name;
}

}  // namespace

SoundMgr& SoundMgr::Self() {
    return *Instance();
}

void SoundMgr::OnAwake() {
    m_Music = StoredBoolean("SetModelMusic");
    m_Sound = StoredBoolean("SetModelSound");
    m_SoundAudioSourcePool.clear();
    m_MusicAudioCSource = gameObject().AddComponent<engine::AudioSource>();
    m_MusicAudioCSource->loop = true;
    m_MusicAudioCSource->playOnAwake = false;
    m_MusicAudioCSource->volume = 0.75f;
    // With m_AudioNum at 3 this makes two effect channels; the music channel is the third.
    for (int i = 0; i < m_AudioNum - 1; ++i) {
        CreateSoundAudioSource();
    }
}

engine::Ref<engine::AudioSource> SoundMgr::CreateSoundAudioSource() {
    auto holder = engine::GameObject::Create("Sound_", &transform());
    auto channel = holder->AddComponent<engine::AudioSource>();
    channel->loop = false;
    channel->playOnAwake = false;
    channel->volume = 1.0f;
    m_SoundAudioSourcePool.push_back(channel);
    return channel;
}

// Channels that were destroyed are passed over. The list grows to the largest number of effects
// that played at once and is not cut back here.
engine::Ref<engine::AudioSource> SoundMgr::GetAudioSource() {
    SoundMgr& self = Self();
    for (const auto& channel : self.m_SoundAudioSourcePool) {
        if (channel && !channel->isPlaying()) {
            return channel;
        }
    }
    return self.CreateSoundAudioSource();
}

void SoundMgr::PlayAudio(const std::string& audioName, float volumeScale,
                         const std::string& suffix) {
    SoundMgr& self = Self();
    if (!self.m_Sound) {
        return;
    }
    auto found = self.m_SoundAudioClipDic.find(audioName);
    if (found == self.m_SoundAudioClipDic.end()) {
        auto clip = AssetMgr::LoadObject("Audio/", audioName, suffix).As<engine::AudioClip>();
        // An empty clip is stored as well, so a name that failed is not loaded again and AssetMgr
        // counts one reference per name.
        found = self.m_SoundAudioClipDic.emplace(audioName, clip).first;
    }
    if (found->second) {
        GetAudioSource()->PlayOneShot(found->second, volumeScale);
    } else {
        engine::Log::Error(audioName + kPathError);
    }
}

void SoundMgr::PlayBGM(const std::string& name, float volume, const std::string& suffix) {
    SoundMgr& self = Self();
    // Stored before the switch is tested, so music asked for while it is off is still known to
    // PlayBGM().
    self.m_CurBgmName = name;
    if (!self.m_Music) {
        return;
    }
    auto& channel = self.m_MusicAudioCSource;
    // The name is compared up to its first dot: "battle.wav" matches a clip named "battle".
    // Without a dot the whole name is used. A match returns before the volume is touched.
    if (ClipNamed(channel, name.substr(0, name.find('.')))) {
        return;
    }
    channel->volume = volume;
    auto asset = AssetMgr::LoadObject("Audio/", name, suffix);
    if (ClipNamed(channel, name)) {
        return;
    }
    if (asset) {
        channel->clip = asset.As<engine::AudioClip>();
    } else {
        engine::Log::Error(kPathError);
    }
    channel->Play();
}

void SoundMgr::PlayBGM() {
    SoundMgr& self = Self();
    auto& channel = self.m_MusicAudioCSource;
    if (channel->clip) {
        if (self.m_Music) {
            channel->Play();
        } else {
            channel->Stop();
        }
    } else if (!self.m_CurBgmName.empty()) {
        // With the music switch off this call returns before loading anything.
        PlayBGM(self.m_CurBgmName, 1.0f, "wav");
    }
}

void SoundMgr::StopBGM() {
    Self().m_MusicAudioCSource->Stop();
}

bool SoundMgr::IsBGMPlaying() {
    return Self().m_MusicAudioCSource->isPlaying();
}

void SoundMgr::IsPauseAllAudio(bool isPause) {
    SoundMgr& self = Self();
    const bool music = self.m_Music;
    if (music) {
        isPause ? self.m_MusicAudioCSource->Pause() : self.m_MusicAudioCSource->Play();
    }
    if (self.m_Sound) {
        for (const auto& channel : self.m_SoundAudioSourcePool) {
            if (channel) {
                isPause ? channel->Pause() : channel->Play();
            }
        }
    }
}

bool SoundMgr::Sound() {
    return Self().m_Sound;
}

void SoundMgr::Sound(bool value) {
    Self().m_Sound = value;
}

bool SoundMgr::Music() {
    return Self().m_Music;
}

void SoundMgr::Music(bool value) {
    // Must be set before PlayBGM() runs, which reads the switch to choose between playing and
    // stopping.
    Self().m_Music = value;
    if (value) {
        PlayBGM();
    } else {
        StopBGM();
    }
}

float SoundMgr::BGMVolume() const {
    return m_MusicAudioCSource->volume;
}

void SoundMgr::BGMVolume(float value) {
    m_MusicAudioCSource->volume = value;
}
