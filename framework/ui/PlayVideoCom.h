#pragma once
// Plays the intro video from the package data folder once per installation, hides the login
// background while it shows, and removes its object when the video has run its length.

#include "platform/scene.h"
#include "platform/video.h"

class PlayVideoCom : public engine::Behaviour {
  public:
    static void RegisterType();
    engine::Ref<engine::VideoPlayer> videoPlayer;
    engine::Ref<engine::GameObject> LoginBG;
    float m_VideoLength = 10.0f;

    void ShowVideo();
    void M_VideoPlayer_prepareCompleted(engine::VideoPlayer& source);

  protected:
    void Awake() override { ShowVideo(); }
    void Update() override;
};
