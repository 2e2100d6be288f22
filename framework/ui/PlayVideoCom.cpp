/*
 * Runs a countdown in m_VideoLength that decides when the object goes. ShowVideo starts it with a
 * default, the prepare callback replaces that with the real length, and Update destroys the object
 * once it falls below zero.
 */
#include "framework/ui/PlayVideoCom.h"

#include "framework/common/PathUtil.h"
#include "platform/engine.h"
#include "platform/settings.h"
#include "platform/template.h"

namespace {

constexpr const char* kPlayedKey = "Guide_PlayVideo";

}  // namespace

void PlayVideoCom::RegisterType() {
    engine::TypeRegistry::Instance()
        .Register<PlayVideoCom>("PlayVideoCom")
        .Field("videoPlayer", &PlayVideoCom::videoPlayer)
        .Field("LoginBG", &PlayVideoCom::LoginBG)
        .Field("m_VideoLength", &PlayVideoCom::m_VideoLength);
}

void PlayVideoCom::ShowVideo() {
    // Also the limit while the video is still preparing: without a callback the object goes after
    // about 10 seconds.
    m_VideoLength = 10.0f;
    if (engine::Settings::GetString(kPlayedKey, "false") == "true") {
        m_VideoLength = 0.0f;
        engine::Destroy(gameObject());
        return;
    }
    videoPlayer->url = PathUtil::GetDataFilePath("Video/startani.mp4");
    videoPlayer->AddPrepareCompleted(
        [self = engine::Ref<PlayVideoCom>(this)](engine::VideoPlayer& source) {
            if (self) {
                self->M_VideoPlayer_prepareCompleted(source);
            }
        });
    videoPlayer->Play();
    // Stored as soon as playback is requested, so a video cut short is not shown again.
    engine::Settings::SetString(kPlayedKey, "true");
    // Only this object outlives the scene, not the canvas it may sit on.
    engine::DontDestroyOnLoadDetached(gameObject());
}

void PlayVideoCom::M_VideoPlayer_prepareCompleted(engine::VideoPlayer& source) {
    m_VideoLength = static_cast<float>(source.length());
    // A reported length of 0 would let Update remove the object almost at once.
    if (m_VideoLength == 0.0f) {
        m_VideoLength = 9.0f;
    }
    if (LoginBG) {
        LoginBG->SetActive(false);
    }
}

void PlayVideoCom::Update() {
    m_VideoLength -= static_cast<float>(engine::Time::unscaledDeltaTime());
    if (m_VideoLength < 0.0f) {
        engine::Destroy(gameObject());
    }
}
